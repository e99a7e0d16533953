// reset_program_state; see program_state.h.
#include "shell/program_state.h"

#include "address/address_state.h"
#include "calendar/calendar_state.h"

namespace kelmor {

void reset_program_state() {
  reset_address_state();
  reset_calendar_state();
}

}  // namespace kelmor
