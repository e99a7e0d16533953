// The form engine: a table of controls edited together. It draws them, moves the
// focus from field to field, runs the focused control and asks the field's handler
// what to do next. It knows nothing of what the fields mean and allocates nothing;
// the caller owns the table, the state and every control record.
#pragma once

#include <cstdint>

#include "ui/keys.h"

namespace kelmor {

struct Button;
struct PickList;
struct RadioGroup;
struct RadioOption;
struct ScrollList;
struct TextField;

// Kinds of control in a FieldEntry.
enum class ControlKind : uint16_t {
  kNone = 0,
  kTextField = 1,
  kPickList = 2,
  kButton = 3,
  kRadioGroup = 5,
  kScrollList = 6,
};

// The control protocol every kind of control takes (control_message).
constexpr int kControlDefaults = 0, kControlDraw = 1, kControlRun = 3, kControlHitTest = 15,
              kControlReset = 100;
// Run results every kind of control shares.
constexpr int kControlExitKey = 1, kControlPressOutside = 2, kControlUnusedKey = 5,
              kControlClicked = 9;

struct FormState;
using FieldHandler = int (*)(FormState& state);

// One row of a form's table; the table ends with a row whose control is null. Made by
// the *_entry functions below, so that the kind always matches the control.
struct FieldEntry {
  ControlKind kind = ControlKind::kNone;
  void* control = nullptr;  // TextField, PickList, Button, RadioOption array, ScrollList
  RadioGroup* group = nullptr;  // the RadioGroup record of a radio group, else null
  FieldHandler handler = nullptr;  // null: the default handler, filled in by the form
};

FieldEntry text_field_entry(TextField& field, FieldHandler handler = nullptr);
FieldEntry pick_list_entry(PickList& list, FieldHandler handler = nullptr);
FieldEntry button_entry(Button& button, FieldHandler handler = nullptr);
FieldEntry radio_group_entry(const RadioOption* options, RadioGroup& group, FieldHandler handler = nullptr);
FieldEntry scroll_list_entry(ScrollList& list, FieldHandler handler = nullptr);

struct FormState {
  // 103 when the form starts, 104 just before the current control runs, otherwise
  // the result of the current control's run.
  int message = 0;
  KeyCode key = 0;  // the last key of the current control
  FieldEntry* table = nullptr;
  int current = 0;  // index of the current field
  int count = 0;    // fields, counted when the form is prepared
};

// Messages to `form`.
constexpr int kFormClear = 0, kFormPrepare = 1, kFormRun = 3, kFormRedraw = 19,
              kFormColours = 21;
constexpr int kFormStarting = 103, kFormBeforeRun = 104;

// Navigation codes a handler answers with. kNavPressElsewhere: a left press outside the
// current control; the form gives the focus to the control hit, if any.
constexpr int kNavPressElsewhere = 2;
constexpr int kNavStay = 5, kNavNext = 8, kNavPrevious = 9, kNavGoTo = 10, kNavLeave = 13,
              kNavLeaveAt = 16, kNavValidate = 20;

// Message 21 takes the attributes a (labels, normal colours) and b (fields,
// focused and highlight colours). Returns the state.
FormState& form(int message, FieldEntry* table, FormState& state, uint16_t a = 0,
                uint16_t b = 0);

// The ordinary keyboard behaviour; application handlers call it first.
int default_field_handler(FormState& state);

// The control protocol for any kind of control: message 0, 1, 3, 15 or 100 to the
// control of `entry`. For a run, `last_key` receives the control's last key.
int control_message(const FieldEntry& entry, int message, KeyCode* last_key = nullptr);

}  // namespace kelmor
