// kelmor-arc: the archive companion command.
#pragma once

namespace kelmor {
int arc_tool_main(int argc, char** argv);
}  // namespace kelmor
