// reset_address_state; see address_state.h.
#include "address/address_state.h"

#include "address/address_book.h"
#include "address/address_find.h"
#include "address/address_form.h"
#include "address/address_print.h"
#include "find/search_pattern.h"
#include "print/printing.h"
#include "setup/setup_state.h"

namespace kelmor {

// Puts back one layer after another: setup, printing and find first, then the address book with
// its find and print, and last the form, replaced by a fresh value.
void reset_address_state() {
  reset_setup_state();
  reset_print_state();
  reset_find_state();
  reset_address_book();
  reset_address_find();
  reset_address_print();
  g_address_form = AddressFormState{};
}

}  // namespace kelmor
