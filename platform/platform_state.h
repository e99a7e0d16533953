// The platform's process-wide state, back as at the program's start: no exit handlers,
// no stop texts, no hang-up, no file faults, the printer settings' defaults and the
// do-nothing console. For tests, which build every state fresh.
#pragma once

namespace kelmor {

void reset_platform_state();

}  // namespace kelmor
