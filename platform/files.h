// The one way KELMOR touches files: plain POSIX calls behind small functions, with a
// fault seam that tests use to make the Nth read or write fail. Files that KELMOR
// creates are readable and writable by their owner only (0600); existing files keep
// their mode. Only regular files are opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kelmor {

// Error numbers as the callers expect them (DOS-style where the callers test them).
constexpr int kFileOk = 0;
constexpr int kFileNotFound = 2;
constexpr int kFileAccessDenied = 5;
constexpr int kFileShortWrite = 29;
constexpr int kFileShortRead = 30;
constexpr int kFileNoSpace = 39;
constexpr int kFileNotRegular = 87;  // a FIFO, a device or a directory
constexpr int kFileIoError = 31;     // any other failure
constexpr int kFileTooLarge = 8;     // file_read_whole: more than the caller's limit

// The error number the callers expect for a POSIX errno value.
int file_error_number(int err);

// The system's reason for a failure, in a few lower-case words for a message row:
// "read-only file system", "permission denied", "not a regular file", "no space left
// on the device", ... `err` is a POSIX errno value, or kNotRegularReason.
constexpr int kNotRegularReason = -1;
std::string file_error_reason(int err);
// The reason of the last file call that failed (this file layer's and file_durability.h's).
std::string last_file_error_reason();
// Notes the errno value (or kNotRegularReason) of a failure for last_file_error_reason.
void note_file_error(int err);

// An open file. Openness is kept apart from the descriptor: 0 is a valid descriptor.
struct File {
  int fd = -1;
  bool is_open = false;
};

int file_open(const char* name, File& f);          // read and write, must exist
int file_open_read(const char* name, File& f);     // read only, must exist
int file_create(const char* name, File& f);        // read and write, truncates; 0600 when new
int file_close(File& f);
// Reads up to n bytes; `got` receives the count. A read that stops short returns kFileShortRead.
int file_read(File& f, void* buffer, size_t n, size_t& got);
// Writes n bytes; a write that stops short returns kFileShortWrite (kFileNoSpace when the disk is full).
int file_write(File& f, const void* buffer, size_t n);
int file_seek(File& f, uint64_t offset);  // from the start
int file_seek_end(File& f);
uint64_t file_tell(File& f);
uint64_t file_size(File& f);
int file_truncate(File& f, uint64_t size);

bool file_exists(const char* name);
bool file_is_regular(const char* name);
int file_remove(const char* name);
int file_rename(const char* from, const char* to);
// A new, empty, unique file next to `near_path` (same folder, so a rename can replace it);
// `name` receives its path. Opened read/write.
int file_create_temp(const char* near_path, std::string& name, File& f);
uint64_t free_space(const char* path);

struct DirEntry {
  std::string name;
  uint64_t size = 0;
  std::time_t mtime = 0;
};
// A modification time in the local time zone, as a directory listing shows it.
struct FileStamp {
  int year = 1970, month = 1, day = 1;  // month 1-12, day 1-31
  int hour = 0, minute = 0, second = 0;
};
FileStamp local_file_stamp(std::time_t t);

// Regular files of the current folder whose names match `pattern` ("?" one character,
// "*" any run), sorted by name.
std::vector<DirEntry> list_folder(const char* pattern);
// The same in `folder`; kFileNotFound when there is no such folder.
int list_folder_at(const char* folder, const char* pattern, std::vector<DirEntry>& out);

// --- Whole files, for the companion command's text files (calendars, maps, states).

// A whole regular file into `out`; kFileTooLarge (and nothing read) above `limit` bytes.
int file_read_whole(const char* name, std::string& out, uint64_t limit);
// Puts `bytes` in place of the file `name` in one step: a temporary file beside it (mode
// 0600), flushed, renamed over `name`, then the folder flushed, so that a crash leaves
// the old file or the new one and never a part. The exit signals wait meanwhile, so no
// temporary file stays behind. The new file has mode 0600 whatever the old one had.
int file_write_atomic(const char* name, std::string_view bytes);

bool folder_exists(const char* path);
// Makes the folder (mode 0700, the parent must exist); kFileOk when it is there already.
int folder_create(const char* path);

// Fault seam. Counts file_read and file_write calls (and renames, syncs and links) since
// the last reset; when a counter reaches its trigger, that call fails as described.
// 0 = never.
struct FileFaults {
  int read_error_at = 0;    // Nth read returns kFileIoError and reads nothing
  int short_write_at = 0;   // Nth write writes half and returns kFileShortWrite
  int no_space_at = 0;      // Nth write writes nothing and returns kFileNoSpace
  int rename_error_at = 0;  // Nth file_rename renames nothing and returns kFileIoError
  int sync_error_at = 0;    // Nth file_sync or folder_sync returns kFileIoError
  int link_error_at = 0;    // Nth file_keep_copy makes nothing and returns kFileIoError
  int reads = 0, writes = 0;  // counters
  int renames = 0, syncs = 0, links = 0;
};
extern FileFaults g_file_faults;
inline void reset_file_faults() { g_file_faults = FileFaults{}; }

}  // namespace kelmor
