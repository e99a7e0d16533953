// Record-file manager; see record_file.h.
#include "storage/record_file.h"

#include <limits>

namespace kelmor {
namespace {

// The block forgets where it was; an open file is closed first, so that reopening a
// block never leaks the earlier descriptor.
void reset_block(RecordFile& b) {
  // The result of this close is dropped, so last_error reports only on the open or create that
  // follows.
  if (b.file.is_open) file_close(b.file);
  b.file = File{};
  b.position = 0;
  b.file_size = 0;
  b.record_count = 0;
}

// Fills in the size and record count that the later reads rely on. A missing file passes the
// regular-file check and is reported by file_open, so it gets kRecordNotFound while other open
// errors get kRecordReadFailed.
uint16_t open_block(RecordFile& b) {
  reset_block(b);
  if (!b.file_name) {
    b.last_error = kFileNotFound;
    return kRecordNotFound;
  }
  std::string name = dos_file_name(b.file_name);
  // A FIFO or a device would block or never end; only regular files hold records.
  if (file_exists(name.c_str()) && !file_is_regular(name.c_str())) {
    b.last_error = kFileNotRegular;
    note_file_error(kNotRegularReason);
    return kRecordReadFailed;
  }
  int err = file_open(name.c_str(), b.file);
  b.last_error = static_cast<uint16_t>(err);
  if (err != kFileOk) {
    b.file = File{};
    return err == kFileNotFound ? kRecordNotFound : kRecordReadFailed;
  }
  uint64_t size = file_size(b.file);
  // Offsets are 32-bit, so a larger file is capped at 4294967295 bytes instead of wrapping to a
  // small size.
  b.file_size = size > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                            : static_cast<uint32_t>(size);
  // Whole records only: 1050 bytes at length 100 count as 10. A zero length gives 0 records and
  // avoids the division.
  b.record_count = b.record_length ? b.file_size / b.record_length : 0;
  return kRecordOk;
}

// Size and count stay 0 from reset_block, so the first append lands at byte 0.
uint16_t create_block(RecordFile& b) {
  reset_block(b);
  if (!b.file_name) {
    b.last_error = kFileNotFound;
    return kRecordWriteFailed;
  }
  std::string name = dos_file_name(b.file_name);
  if (file_exists(name.c_str()) && !file_is_regular(name.c_str())) {
    b.last_error = kFileNotRegular;
    note_file_error(kNotRegularReason);
    return kRecordWriteFailed;
  }
  int err = file_create(name.c_str(), b.file);
  b.last_error = static_cast<uint16_t>(err);
  if (err != kFileOk) {
    b.file = File{};
    return kRecordWriteFailed;
  }
  return kRecordOk;
}

// Reads the record at the current position. The seek's own result is not looked at:
// a bad position shows up as a failed or short read.
uint16_t read_record(RecordFile& b) {
  if (b.record_length > 0 && !b.buffer) {
    b.last_error = kFileIoError;
    return kRecordReadFailed;
  }
  file_seek(b.file, b.position);
  size_t got = 0;
  int err = file_read(b.file, b.buffer, b.record_length, got);
  // An error from the read itself takes precedence; a short count becomes an error only when the
  // read reported success.
  if (err == kFileOk && got != b.record_length) err = kFileShortRead;
  b.last_error = static_cast<uint16_t>(err);
  return err ? kRecordReadFailed : kRecordOk;
}

uint16_t write_record(RecordFile& b) {
  if (b.record_length > 0 && !b.buffer) {
    b.last_error = kFileIoError;
    return kRecordWriteFailed;
  }
  // Unlike in read_record, a failed seek stops here, since writing anyway could put the record at
  // another offset.
  int err = file_seek(b.file, b.position);
  if (err == kFileOk) err = file_write(b.file, b.buffer, b.record_length);
  b.last_error = static_cast<uint16_t>(err);
  return err ? kRecordWriteFailed : kRecordOk;
}

}  // namespace

// Opening and creating are handled first because they work on a closed block; every other
// operation needs an open file.
uint16_t record_file(int operation, RecordFile& b) {
  switch (operation) {
    case kRecordOpen:
      return open_block(b);
    case kRecordCreate:
      return create_block(b);
    case kRecordOpenOrCreate: {
      uint16_t status = open_block(b);
      // Only a missing file leads to a create; one that exists but fails to open keeps its error
      // status and is not created over.
      return status == kRecordNotFound ? create_block(b) : status;
    }
    default:
      break;
  }
  if (!b.file.is_open) return kRecordNotOpen;

  switch (operation) {
    case kRecordReadFirst:
      if (b.record_count == 0) return kRecordNoNext;
      b.position = 0;
      return read_record(b);
    case kRecordReadLast:
      if (b.record_count == 0) return kRecordNoNext;
      // Three records of 100 bytes put the last one at offset 200.
      b.position = (b.record_count - 1) * b.record_length;
      return read_record(b);
    case kRecordReadNext:
      if (b.record_count == 0) return kRecordNoNext;
      // The sum is taken in 64 bits so it can't wrap near the 4 GiB limit. With size 300 and
      // length 100, position 200 gives 300 and there is no next record.
      if (uint64_t{b.position} + b.record_length >= b.file_size) return kRecordNoNext;
      // The position moves before the read and stays moved if the read fails.
      b.position += b.record_length;
      return read_record(b);
    case kRecordReadPrevious:
      if (b.record_count == 0) return kRecordNoPrevious;
      // Position is unsigned, so stepping back from the first record would wrap to a huge offset.
      if (b.position < b.record_length) return kRecordNoPrevious;
      b.position -= b.record_length;
      return read_record(b);
    case kRecordReadCurrent:
      return read_record(b);
    case kRecordClose: {
      int err = file_close(b.file);
      if (err != kFileOk) {
        b.last_error = static_cast<uint16_t>(err);
        return kRecordWriteFailed;
      }
      b.file = File{};
      b.position = 0;
      b.file_size = 0;
      return kRecordOk;
    }
    case kRecordAppend: {
      b.position = b.file_size;
      uint16_t status = write_record(b);
      if (status != kRecordOk) return status;
      // Count and size grow only after a successful write. Position stays on the new record, so a
      // following read or write of the current record addresses it.
      ++b.record_count;
      b.file_size += b.record_length;
      return kRecordOk;
    }
    case kRecordWriteCurrent:
      return write_record(b);
    default:
      return kRecordNotOpen;
  }
}

// Splits at the last dot, so "A.B .C" becomes "A.B.C". Blanks inside a part stay, an empty
// extension loses its dot, and null gives an empty name.
std::string dos_file_name(const char* spelled) {
  std::string s = spelled ? spelled : "";
  auto trim = [](std::string part) {
    size_t first = part.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    size_t last = part.find_last_not_of(' ');
    return part.substr(first, last - first + 1);
  };
  size_t dot = s.rfind('.');
  if (dot == std::string::npos) return trim(s);
  std::string ext = trim(s.substr(dot + 1));
  std::string name = trim(s.substr(0, dot));
  return ext.empty() ? name : name + "." + ext;
}

}  // namespace kelmor
