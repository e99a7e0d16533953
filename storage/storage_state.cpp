/*
 * Holds the shared storage switches and member-name buffer, and resets them together with the
 * platform, archive engine, schedule and client array.
 */
#include "storage/storage_state.h"

#include "platform/platform_state.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/client_array.h"
#include "storage/codec_memory.h"

namespace kelmor {
StorageState g_storage;
char g_member_name[13] = "";

void reset_storage_state() {
  reset_platform_state();
  reset_archive_engine();
  g_storage = StorageState{};
  g_member_name[0] = '\0';
  g_schedule = Schedule{};
  g_client_array = ClientArray{};
  // Also clears any refuse hook a test has set.
  g_codec_memory = CodecMemory{};
}

}  // namespace kelmor
