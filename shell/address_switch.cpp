// enter_address_book / leave_address_book; see address_switch.h.
#include "shell/address_switch.h"

#include <cstring>

#include "storage/storage_state.h"

namespace kelmor {
namespace {
// Switches storage to CADDRESS.ADB and back by swapping archive name and body size. There is one
// saved name, so calls must pair: a second enter would overwrite it with CADDRESS.ADB.
char g_saved_archive_name[sizeof g_storage.archive_name] = "C???????.CDB";
}  // namespace

void enter_address_book() {
  std::memcpy(g_saved_archive_name, g_storage.archive_name, sizeof g_saved_archive_name);
  std::memcpy(g_storage.archive_name, "CADDRESS.ADB", sizeof "CADDRESS.ADB");
  g_storage.body_size = 620;
  g_storage.relist_flag = 1;
}

void leave_address_book() {
  // Unlike the name, the size is not saved; it becomes 1848 whatever it was before.
  g_storage.body_size = 1848;
  std::memcpy(g_storage.archive_name, g_saved_archive_name, sizeof g_saved_archive_name);
  g_storage.archive_name[sizeof g_storage.archive_name - 1] = '\0';
  g_storage.relist_flag = 1;
}

}  // namespace kelmor
