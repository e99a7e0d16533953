#include "storage/storage_state.h"

namespace kelmor {
StorageState g_storage;
}  // namespace kelmor
