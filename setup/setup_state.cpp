// reset_setup_state; see setup_state.h.
#include "setup/setup_state.h"

#include "setup/setup_form.h"
#include "setup/setup_record.h"
#include "storage/storage_state.h"
#include "ui/ui_state.h"

namespace kelmor {

void reset_setup_state() {
  reset_storage_state();
  reset_ui_state();
  g_setup = SetupState{};
  g_setup_form = SetupFormState{};
}

}  // namespace kelmor
