// The address keeper screen: one framed form of twelve fields over the record buffer,
// with F1 to F10 and Alt+F6 to browse, add, change, delete, find and print addresses,
// and the clear-after option of the setup record. The find and the prints are reached
// through the AddressActions it is given; the store operations are address_book.h's.
#pragma once

#include "address/address_actions.h"
#include "address/address_record.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/text_field.h"

namespace kelmor {

constexpr int kAddressFieldCount = 12;
constexpr int kAddressStateField = 4;  // State/Prov: 20 characters, either layout
constexpr int kAddressLegendTopRow = 14;
constexpr int kAddressLegendBottomRow = 15;

// One field: its row (label at column 1, field at column 15), label, width and slot.
struct AddressFieldSpec {
  int row;
  const char* label;  // 14 characters
  int width;
  AddressSlot slot;   // where collect writes it; State/Prov always into the slot at 141
};
extern const AddressFieldSpec kAddressFields[kAddressFieldCount];

// The form's fields, their buffers (field width + 1, NUL terminated) and the engine's
// state. One instance; the find and the prints read the buffers for what the screen
// shows.
struct AddressFormState {
  TextField fields[kAddressFieldCount];
  char buffers[kAddressFieldCount][64 + 1];
  FieldEntry table[kAddressFieldCount + 1];
  FormState form;
  bool open = false;  // the form is on the screen
  const AddressActions* actions = &kAddressActions;  // as address_keeper was given it
};
extern AddressFormState g_address_form;

// Runs the screen until F3 or Esc. Called between enter_address_book and
// leave_address_book. `actions` must outlive the call.
void address_keeper(const AddressActions& actions = kAddressActions);
// The FieldHandler of every field.
int address_command_handler(FormState& state);

// record -> form, then redraws the fields (when the form is open).
void show_address_in_form();
// Empties every field (the screen shows it blank over its width) and redraws; the
// record buffer is not touched.
void clear_address_form();
// form -> record: each field blank-padded into its slot, State/Prov into the slot at
// 141. Bytes the form does not cover (end bytes included) keep what the buffer held.
void collect_address_form();
// The text of field k (0-11), NUL terminated. The edit buffer holds no trailing blanks
// (show drops them), and the user may have shortened it.
const char* address_field_text(int k);
// Field k as the screen shows it: its text blank-padded to the field's width, then a
// NUL (`out` holds width + 1 bytes, at most 64).
void address_field_padded(int k, char* out);

// Both key legends, in the Highlight colour.
void write_address_legends();
// The key a left press on the legend rows stands for, bounds excluded; 0 for none.
KeyCode address_legend_key(int row, int col);

// Texts, exactly.
extern const char kAddressLegendTop[];
extern const char kAddressLegendBottom[];
extern const char kAddressFirstText[];
extern const char kAddressLastText[];
extern const char kAddressAddedText[];

}  // namespace kelmor
