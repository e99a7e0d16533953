// The short dialogs that ask the user something: a yes/no prompt with two buttons,
// a one-field text prompt on a screen line, and a centred input box. Each gives the
// screen and the cursor back as it found them; none allocates.
#pragma once

#include <cstdint>

#include "ui/text_field.h"

namespace kelmor {

// Where the next yes/no prompt opens: its box covers rows top..top+8 and columns
// left..left+37. A negative left means the default column (21 at 80 columns, 1 at 40).
struct PromptPlace {
  int top = 6;
  int left = -1;
};
extern PromptPlace g_prompt_place;

void prompt_place(int row, int col);

// Asks with " YES " and " NO " buttons; Y and N answer at once (by scan code, so in
// either case), Esc is ignored. `default_answer` 1 starts on Yes, anything else on No.
// Returns 1 for Yes, 0 for No.
int yes_no_prompt(uint8_t attr, uint8_t focused_attr, int default_answer, const char* text);

// Edits `buffer` (width + 1 bytes) in overwrite mode until Enter, keypad Enter, Esc or
// a press outside the field. Returns -1 when left with Esc, else the text's length.
// With the file-name class the field keeps its last character (TextField::keep_last):
// typing past the end takes nothing.
int text_prompt(uint8_t label_attr, int label_row, int label_col, const char* label,
                uint8_t field_attr, int field_row, int field_col, int width, CharClass char_class,
                char* buffer);

// text_prompt in a framed box on rows 11-13, centred on the screen, with the label on
// row 11 and the field on row 12. Result as text_prompt.
int input_box(uint8_t attr, const char* label, uint8_t field_attr, int width, CharClass char_class,
              char* buffer);

}  // namespace kelmor
