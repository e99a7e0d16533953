// The calls the address keeper makes into the address find (F4, F5) and the address
// prints (F9), which live in their own files. Each is a function pointer whose default
// shows a short notice, so the keeper always runs; the code that implements a call
// points its hook here (from an install function that kelmor_main calls), and a test may
// put a stand-in.
#pragma once

namespace kelmor {

struct AddressHooks {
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

extern AddressHooks g_address_hooks;

// Puts every hook back to its default notice.
void reset_address_hooks();

// The text the defaults show centred on row 13, for two seconds.
extern const char kAddressHookNotice[];

}  // namespace kelmor
