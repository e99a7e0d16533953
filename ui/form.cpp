// The form engine: dispatch of the control protocol by kind, the default handler,
// the navigation step with its validation pass and mouse focus changes, and the run.
#include "ui/form.h"

#include "ui/button.h"
#include "ui/pick_list.h"
#include "ui/radio_group.h"
#include "ui/screen.h"
#include "ui/scroll_list.h"
#include "ui/text_field.h"

namespace kelmor {

namespace {

// Runs a table of controls as one form. Each round asks the current field's handler, applies its
// navigation code, runs the control and asks the handler again with the result. FormState links
// these steps: message and key tell the handler what happened, and current, which a handler may
// change, names the entry. control_message turns the common protocol into the call for each kind.
// kFormPrepare belongs before kFormRun, because the run neither resets the controls nor draws the
// whole table first.
int count_fields(const FieldEntry* table) {
  int n = 0;
  while (table[n].control != nullptr) ++n;
  return n;
}

// With count 0 no index is valid, so a cleared state never reaches the table.
bool valid_current(const FormState& s) {
  return s.table != nullptr && s.current >= 0 && s.current < s.count;
}

// Covers a run without kFormPrepare or kFormRedraw, the messages that write the default handler
// into the table.
FieldHandler handler_of(const FieldEntry& e) {
  return e.handler ? e.handler : default_field_handler;
}

int call_handler(FormState& s) { return handler_of(s.table[s.current])(s); }

void fill_default_handlers(FieldEntry* table) {
  for (FieldEntry* e = table; e->control != nullptr; ++e)
    if (e->handler == nullptr) e->handler = default_field_handler;
}

Button* button_of(const FieldEntry& e) {
  return e.kind == ControlKind::kButton ? static_cast<Button*>(e.control) : nullptr;
}

TextField* text_field_of(const FieldEntry& e) {
  return e.kind == ControlKind::kTextField ? static_cast<TextField*>(e.control) : nullptr;
}

// The general rule of the default handler, for every kind of control.
int general_rule(const FormState& s) {
  switch (s.message) {
    case kControlExitKey:
      if (s.key == kKeyEsc) return kNavLeave;
      if (s.key == kKeyShiftTab) return kNavPrevious;
      if (s.key == kKeyTab || s.key == kKeyEnter || s.key == kKeyPadEnter) return kNavNext;
      return kNavStay;
    case kControlPressOutside:  // the navigation step looks for the control hit
      return kNavPressElsewhere;
    case kControlUnusedKey:
      if (is_key(s.key, kKeyUp) || is_key(s.key, kKeyLeft)) return kNavPrevious;
      if (is_key(s.key, kKeyRight) || is_key(s.key, kKeyDown)) return kNavNext;
      return kNavStay;
    case kControlClicked:  // a button
      return kNavLeave;
    // kFormStarting and kFormBeforeRun end here, so by default a form starts and its field runs.
    default:
      return kNavStay;
  }
}

// Every text field of the form takes the insert mode the user last chose.
void share_insert_mode(FormState& s, uint16_t mode) {
  for (int i = 0; i < s.count; ++i)
    if (TextField* f = text_field_of(s.table[i])) f->insert_mode = mode;
}

// Asks every handler as if Tab had just ended its field. Only kNavStay refuses: if field 2 answers
// it, current stays 2 and the form goes on there. If none refuses, the old current returns and the
// form leaves.
int validation_pass(FormState& s) {
  int remembered = s.current;
  // Set once for the whole pass, so a handler that changes message or key changes what the later
  // ones see.
  s.message = 1;
  s.key = kKeyTab;
  for (int i = 0; i < s.count; ++i) {
    s.current = i;
    if (call_handler(s) == kNavStay) return kNavStay;  // stays on the field that refused
  }
  s.current = remembered;
  return kNavLeave;
}

// `asked` is the field whose handler answered r. A handler that answers 10 or 16 has
// already put its target into current, so the button to redraw is found by `asked`.
int navigate(FormState& s, int asked, int r) {
  // The default handler has already cleared the focused flag of a button being left, so this draw
  // shows it in its normal colour.
  if (asked >= 0 && asked < s.count && r != kNavStay)
    if (Button* b = button_of(s.table[asked])) button(1, *b);
  switch (r) {
    case kNavNext:
      ++s.current;
      break;
    case kNavPrevious:
      --s.current;
      break;
    // Folded into kNavLeave, the one code run_form tests; current stays where the handler put it.
    case kNavLeaveAt:
      r = kNavLeave;
      break;
    case kNavValidate:
      r = validation_pass(s);
      break;
    default:  // 10: current as the handler stored it; anything else stays
      break;
  }
  // This tests the message, not the answer: a run that ended with a press outside starts the
  // search whatever the handler answered, and a hit replaces that answer. The first hit in table
  // order wins.
  if (s.message == kNavPressElsewhere) {
    for (int i = 0; i < s.count; ++i) {
      // A control hit answers its hit-test message itself.
      s.message = control_message(s.table[i], kControlHitTest);
      if (s.message == kControlHitTest) {
        // The press is still pending. A button hit here therefore runs next and answers
        // kControlClicked, unless a key is waiting, and the default handler then leaves the form.
        s.current = i;
        r = kNavGoTo;
        break;
      }
    }
  }
  // Wraps both ways: with 4 fields, next from 3 gives 4 and so 0, previous from 0 gives -1 and so
  // 3. An index a handler stored out of range is caught here too.
  if (s.current >= s.count) s.current = 0;
  if (s.current < 0) s.current = s.count - 1;
  return r;
}

// Calls the current field's handler and applies its answer.
int ask_and_navigate(FormState& s) {
  // Saved first, because the handler may move current.
  const int asked = s.current;
  return navigate(s, asked, call_handler(s));
}

void run_form(FormState& s) {
  if (s.table == nullptr) return;
  if (s.count <= 0) s.count = count_fields(s.table);
  if (s.count == 0) return;  // an empty table is not a form
  if (!valid_current(s)) s.current = 0;
  // The early returns come before the push, so it always has its pop below.
  cursor_push();
  cursor_normal();
  s.message = kFormStarting;
  if (ask_and_navigate(s) != kNavLeave) {
    for (;;) {
      s.message = kFormBeforeRun;
      if (ask_and_navigate(s) == kNavLeave) break;
      // Read only now, since the answer to kFormBeforeRun may have moved current. The field it
      // moved to runs at once, without a kFormBeforeRun of its own.
      FieldEntry& e = s.table[s.current];
      if (Button* b = button_of(e)) {
        b->focused = 1;
        button(1, *b);
      }
      // Stays 0 when control_message has nothing to run, as for a radio group without its record.
      KeyCode key = 0;
      s.message = control_message(e, kControlRun, &key);
      s.key = key;
      // Copied before the handler is asked, so the next text field already starts in the same
      // mode.
      if (const TextField* f = text_field_of(e)) share_insert_mode(s, f->insert_mode);
      if (ask_and_navigate(s) == kNavLeave) break;
    }
  }
  cursor_pop();
}

// Changes the records only; the colours show when a control is next drawn, for instance by
// kFormRedraw. A radio group takes just a.
void set_colours(FieldEntry* table, uint16_t a, uint16_t b) {
  for (FieldEntry* e = table; e->control != nullptr; ++e) {
    switch (e->kind) {
      case ControlKind::kTextField: {
        TextField& f = *static_cast<TextField*>(e->control);
        f.label_attr = a;
        f.field_attr = b;
        break;
      }
      case ControlKind::kButton: {
        Button& btn = *static_cast<Button*>(e->control);
        btn.normal_attr = a;
        btn.focused_attr = b;
        break;
      }
      case ControlKind::kRadioGroup:
        if (e->group) e->group->attr = a;
        break;
      case ControlKind::kPickList: {
        PickList& l = *static_cast<PickList*>(e->control);
        l.normal_attr = a;
        l.highlight_attr = l.marked_attr = l.bar_attr = b;
        break;
      }
      case ControlKind::kScrollList: {
        ScrollList& l = *static_cast<ScrollList*>(e->control);
        l.normal_attr = a;
        l.highlight_attr = l.marked_attr = l.bar_attr = b;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

// The key is copied after any message, not only a run. The early returns leave last_key untouched,
// so the caller must set it beforehand.
int control_message(const FieldEntry& e, int message, KeyCode* last_key) {
  int result = 0;
  KeyCode key = 0;
  switch (e.kind) {
    case ControlKind::kTextField: {
      TextField& f = *static_cast<TextField*>(e.control);
      result = text_field(message, f);
      key = f.last_key;
      break;
    }
    case ControlKind::kPickList: {
      PickList& l = *static_cast<PickList*>(e.control);
      result = pick_list(message, l);
      key = l.last_key;
      break;
    }
    case ControlKind::kButton: {
      Button& b = *static_cast<Button*>(e.control);
      result = button(message, b);
      key = b.last_key;
      break;
    }
    case ControlKind::kRadioGroup: {
      if (e.group == nullptr) return message == kControlHitTest ? kControlPressOutside : 0;
      RadioGroup& g = *e.group;
      result = radio_group(message, static_cast<const RadioOption*>(e.control), g);
      key = g.last_key;
      break;
    }
    case ControlKind::kScrollList: {
      ScrollList& l = *static_cast<ScrollList*>(e.control);
      result = scroll_list(message, l);
      key = l.last_key;
      break;
    }
    default:  // an unknown kind never claims a click
      return message == kControlHitTest ? kControlPressOutside : 0;
  }
  if (last_key) *last_key = key;
  return result;
}

int default_field_handler(FormState& s) {
  if (!valid_current(s)) return general_rule(s);
  const FieldEntry& e = s.table[s.current];
  // A field filled to its right end passes the focus on as Tab would.
  if (e.kind == ControlKind::kTextField) return s.message == kFieldAtRightEnd ? kNavNext : general_rule(s);
  if (Button* b = button_of(e)) {
    // Enter on a button leaves the form, whereas general_rule would move on to the next field.
    bool enter = s.message == kControlExitKey && (s.key == kKeyEnter || s.key == kKeyPadEnter);
    int r = enter ? kNavLeave : general_rule(s);
    // Must happen before navigate redraws the button. kNavStay keeps the flag, as the focus does
    // not move.
    if (r != kNavStay) b->focused = 0;
    return r;
  }
  return general_rule(s);
}

FormState& form(int message, FieldEntry* table, FormState& s, uint16_t a, uint16_t b) {
  switch (message) {
    case kFormClear:
      s = FormState{};
      s.table = table;
      break;
    case kFormPrepare:
      // A null table prepares again the one the state already holds.
      if (table) s.table = table;
      if (s.table == nullptr) break;
      s.current = 0;
      s.count = 0;
      for (FieldEntry* e = s.table; e->control != nullptr; ++e) {
        control_message(*e, kControlReset);
        ++s.count;
      }
      for (FieldEntry* e = s.table; e->control != nullptr; ++e) control_message(*e, kControlDraw);
      fill_default_handlers(s.table);
      s.message = 0;
      break;
    case kFormRun:
      run_form(s);
      break;
    // Unlike kFormPrepare, this keeps current and count and resets no control, so it suits a form
    // in use.
    case kFormRedraw:
      if (s.table == nullptr) break;
      for (FieldEntry* e = s.table; e->control != nullptr; ++e) control_message(*e, kControlDraw);
      fill_default_handlers(s.table);
      break;
    case kFormColours:
      if (table) set_colours(table, a, b);
      break;
    default:
      break;
  }
  return s;
}

// The entry holds only the record's address, so the record must outlive the use of the table. The
// same goes for the functions below.
FieldEntry text_field_entry(TextField& field, FieldHandler handler) {
  return {ControlKind::kTextField, &field, nullptr, handler};
}
FieldEntry pick_list_entry(PickList& list, FieldHandler handler) {
  return {ControlKind::kPickList, &list, nullptr, handler};
}
FieldEntry button_entry(Button& button, FieldHandler handler) { return {ControlKind::kButton, &button, nullptr, handler}; }
FieldEntry radio_group_entry(const RadioOption* options, RadioGroup& group, FieldHandler handler) {
  // The options are only read; the table holds them as it holds every control.
  return {ControlKind::kRadioGroup, const_cast<RadioOption*>(options), &group, handler};
}
FieldEntry scroll_list_entry(ScrollList& list, FieldHandler handler) {
  return {ControlKind::kScrollList, &list, nullptr, handler};
}

}  // namespace kelmor
