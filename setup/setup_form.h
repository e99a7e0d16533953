// The setup form: the owner's details, the EventApptFile name, motto and note of the
// one SetupRecord, with F4 (the EventApptFile directory), F9 (colours) and F10 (frames
// and effects). Every way out saves the record and makes sure the EventApptFile and
// CADDRESS.ADB exist. It does not load the setup afterwards: its callers do.
#pragma once

#include <cstdint>

#include "ui/form.h"
#include "ui/text_field.h"

namespace kelmor {

constexpr int kSetupFieldCount = 11;
constexpr int kEventFileField = 8;  // index of the EventApptFile field
constexpr int kEventNameLength = 7;

// The first five characters of the version tag shown on the form's row 13.
constexpr const char* kSetupVersionTag = "V1.5S";

// The form's fields, their buffers and the engine's state. One instance; the screens
// that F4, F9 and F10 start change it (the directory writes the EventApptFile field).
struct SetupFormState {
  TextField fields[kSetupFieldCount];
  char buffers[kSetupFieldCount][50 + 1];
  FieldEntry table[kSetupFieldCount + 1];
  FormState form;
  bool open = false;  // the form is on the screen (the directory may redraw it)
};
extern SetupFormState g_setup_form;

// Runs the form from the shared SetupRecord and writes the record back.
void setup_form();
// The FieldHandler of every field of the form.
int setup_command_handler(FormState& state);

// The EventApptFile field's buffer: 7 characters and a terminator.
char* setup_form_event_field();
// Draws the fields again with their current contents (nothing while the form is closed).
void setup_form_redraw();

// The 67-character information line of row 13 (NUL-terminated in `out`).
void setup_info_line(char out[68]);

// Steps 14 and 15 of saving: creates a missing EventApptFile and a missing CADDRESS.ADB,
// each holding only its template member. A name with "?" or "*" is never created.
// The template bodies are storage/archive_template.h's.
void create_missing_archives();

}  // namespace kelmor
