// Process-wide storage switches that the shell, the engine and the screens share.
// One instance; tests assign StorageState{} to start clean.
#pragma once

#include <cstdint>

namespace kelmor {

constexpr uint16_t kEventBodySize = 1848;   // BodySize of event files
constexpr uint16_t kAddressBodySize = 620;  // BodySize of the address file

struct StorageState {
  char archive_name[13] = "C???????.CDB";  // ArchiveName: current archive file
  uint16_t body_size = kEventBodySize;     // BodySize: 1848 events, 620 addresses
  uint16_t relist_flag = 0;                // RelistFlag: the ClientArray must be rebuilt
  uint16_t engine_busy = 0;                // set while an archive command runs
  uint16_t new_archive = 0;                // new-archive flag of the add command
};

extern StorageState g_storage;

// Everything storage/ keeps, back as at the program's start (the files and locks of the
// engine let go), and the platform's state below it.
void reset_storage_state();

// The shared member-name buffer: the twelve-character name of the member that the
// calendar or the address keeper is about to read or write ("C00012KA.MNU").
extern char g_member_name[13];

}  // namespace kelmor
