#include "storage/storage_state.h"

namespace kelmor {
StorageState g_storage;
char g_member_name[13] = "";
}  // namespace kelmor
