// What the address keeper's F4, F5 and F9 hand on to: the address find and the address
// prints. The keeper takes the real ones unless a screen test passes stand-ins.
#pragma once

namespace kelmor {

struct AddressActions {
  // F4: the first-occurrence find. The keeper has reset the attempt counter
  // (g_address_book.find_position = 0) and blanked rows 14-15; afterwards it blanks rows
  // 19-24 and writes its legends again.
  void (*find_address)();
  // F5: the next-occurrence find, from g_address_book.find_position.
  void (*find_next_address)();
  // F9: the print menu, with the address form on the screen. The keeper blanks rows
  // 14-15 before and writes its legends again after.
  void (*address_print_menu)();
};

// The real ones.
extern const AddressActions kAddressActions;

}  // namespace kelmor
