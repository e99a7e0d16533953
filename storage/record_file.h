// The record-file manager: files of fixed-length records addressed by byte position,
// behind one entry point that takes an operation code and a control block. No buffering
// of its own; every read and write goes straight to platform/files.h. It never shows
// anything and never ends the program: callers turn the status into messages.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace kelmor {

// Control block, owned and filled by the caller (name, buffer, record length); the rest
// is the manager's. Openness is `file.is_open`, not the descriptor: 0 is a valid one.
struct RecordFile {
  const char* file_name = nullptr;  // DOS 8.3 spelling allowed: blanks are trimmed at open
  uint8_t* buffer = nullptr;        // receives a read record, supplies a written one
  uint16_t record_length = 0;
  uint32_t position = 0;      // byte offset of the current record
  uint32_t file_size = 0;     // as the manager knows it (read at open, kept by appends)
  uint32_t record_count = 0;  // whole records only
  File file;                  // the handle
  uint16_t last_error = 0;    // 0, a file error number, 30 short read, 29 short write
};

enum RecordOperation : int {
  kRecordOpen = 1,
  kRecordCreate = 2,
  kRecordReadFirst = 3,
  kRecordReadLast = 4,
  kRecordReadNext = 5,
  kRecordReadPrevious = 6,
  kRecordClose = 7,
  kRecordAppend = 8,
  kRecordOpenOrCreate = 9,
  kRecordWriteCurrent = 10,
  kRecordReadCurrent = 12,
};

enum RecordStatus : uint16_t {
  kRecordOk = 0,
  kRecordNotFound = 1,      // open: no such file
  kRecordNoNext = 2,        // no records, or no next record
  kRecordNoPrevious = 3,    // no records, or at the first
  kRecordReadFailed = 4,    // open or read failure
  kRecordWriteFailed = 5,   // create, write or close failure
  kRecordNotOpen = 6,       // not open, or an unknown operation
};

uint16_t record_file(int operation, RecordFile& block);

// The file name a DOS-style 8.3 spelling stands for: blanks around the name part and the
// extension are dropped ("CSETUP  .IDB" -> "CSETUP.IDB"; "CWORK   .CDB" -> "CWORK.CDB").
std::string dos_file_name(const char* spelled);

}  // namespace kelmor
