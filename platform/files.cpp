// Files through plain POSIX calls; see files.h. Every call retries on EINTR, opens
// only regular files (a FIFO or device is refused without ever blocking on it), and
// creates new files with mode 0600. The fault seam lives in file_read and file_write.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/exit_signals.h"
#include "platform/file_durability.h"
#include "platform/memory_files.h"
#include "platform/memory_files_internal.h"

namespace kelmor {

// Carries out file operations on disk or in an in-memory folder and answers with kFile numbers,
// while the errno behind a failure is kept aside for a readable message. Opening, removing and
// renaming by name go to memory while that folder is in use; calls on an open File ask whether the
// folder owns it. Reads, writes and renames count themselves in g_file_faults, which can make a
// chosen call fail. Whole-file reading and atomic replacement are built from these basic steps.
FileFaults g_file_faults;

int file_error_number(int err) {
  switch (err) {
    // A path that runs through a plain file or is too long cannot lead to a file, so both count as
    // not found.
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kFileAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kFileNoSpace;
    case EISDIR:
    // Opening a socket by name gives ENXIO, so it is grouped with folders and devices.
    case ENXIO:
    case ENODEV:
      return kFileNotRegular;
    default:
      return kFileIoError;
  }
}

namespace {
// A success here does not reset this, so it has meaning only right after a call that failed and
// noted its reason.
int g_last_error = 0;
}  // namespace

void note_file_error(int err) { g_last_error = err; }

// Takes an errno or kNotRegularReason. The latter is needed because fstat succeeds on a FIFO or
// device and so leaves no errno to report.
std::string file_error_reason(int err) {
  switch (err) {
    case 0:
      return "no error";
    case kNotRegularReason:
    case EISDIR:
    case ENXIO:
    case ENODEV:
      return "not a regular file";
    case EROFS:
      return "read-only file system";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOSPC:
    case EDQUOT:
      return "no space left on the device";
    case ENOENT:
      return "no such file";
    default: {
      std::string s = std::strerror(err);
      // Lowers a leading ASCII capital so the text can stand inside a sentence: "Input/output
      // error" becomes "input/output error".
      if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
      return s;
    }
  }
}

std::string last_file_error_reason() { return file_error_reason(g_last_error); }

namespace {

// Notes the failure of errno and gives the callers' number for it.
int failed(int err) {
  note_file_error(err);
  return file_error_number(err);
}

// O_NONBLOCK keeps open() from waiting for the other end of a FIFO; once fstat has
// shown a regular file the flag is cleared again (it means nothing for those).
int open_regular(const char* name, int flags, File& f) {
  if (f.is_open) file_close(f);
  int fd;
  do {
    fd = ::open(name, flags | O_NONBLOCK | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(errno);
  struct stat st;
  // Checked on the descriptor, not the name, so the file tested is the very one that will be used.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    note_file_error(kNotRegularReason);
    return kFileNotRegular;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  // Filled in only after every check passed; on failure the File stays closed.
  f.fd = fd;
  f.is_open = true;
  return kFileOk;
}

// Writes all n bytes unless the system refuses; `done` counts what was written.
int write_all(int fd, const unsigned char* p, size_t n, size_t& done) {
  done = 0;
  // The system may take fewer bytes than asked: if it takes 4 of 10, the next turn offers the
  // remaining 6.
  while (done < n) {
    ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      note_file_error(errno);
      // A full disk is reported as such even after a partial write; for other errors, done tells a
      // partial write from one that wrote nothing.
      if (errno == ENOSPC || errno == EDQUOT) return kFileNoSpace;
      return done > 0 ? kFileShortWrite : kFileIoError;
    }
    // Taking nothing without an error would repeat forever, so it ends the loop as a short write.
    if (w == 0) {
      note_file_error(ENOSPC);
      return kFileShortWrite;
    }
    done += static_cast<size_t>(w);
  }
  return kFileOk;
}

// Must match the whole name, case-sensitively. It compares bytes, so a multi-byte UTF-8 character
// needs several '?'.
bool wildcard_match(const char* pattern, const char* name) {
  // Iterative match with one backtrack point for the last '*'.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    // Tested before equality, so a '*' in the pattern stays a wildcard even where the name itself
    // holds a '*'.
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star) {
      // The last '*' takes one more character and matching restarts behind it. For a*b on acbb it
      // grows from nothing to c, then to cb, and the final b fits.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace

using memory_files::OpenMode;

int file_open(const char* name, File& f) {
  if (memory_folder_in_use()) return memory_files::open(name, OpenMode::kReadWrite, f);
  return open_regular(name, O_RDWR, f);
}

int file_open_read(const char* name, File& f) {
  if (memory_folder_in_use()) return memory_files::open(name, OpenMode::kRead, f);
  return open_regular(name, O_RDONLY, f);
}

// On disk the old contents are gone as soon as this opens the file; file_write_atomic keeps them
// until the new ones are complete.
int file_create(const char* name, File& f) {
  if (memory_folder_in_use()) return memory_files::open(name, OpenMode::kCreate, f);
  // O_TRUNC is harmless on a FIFO or device, which are then refused by open_regular.
  return open_regular(name, O_RDWR | O_CREAT | O_TRUNC, f);
}

int file_close(File& f) {
  if (!f.is_open) return kFileOk;
  if (memory_files::owns(f)) return memory_files::close(f);
  // Linux closes the descriptor even when close() reports EINTR: never retry.
  int rc = ::close(f.fd);
  // Marked closed whatever close() answered: the number may soon belong to another file, which a
  // second close would hit.
  f.fd = -1;
  f.is_open = false;
  if (rc == 0 || errno == EINTR) return kFileOk;
  note_file_error(errno);
  return kFileIoError;
}

int file_read(File& f, void* buffer, size_t n, size_t& got) {
  got = 0;
  // Counts every call, even one on a closed File, so read_error_at names the nth call starting
  // from 1, and 0 turns the fault off.
  ++g_file_faults.reads;
  if (g_file_faults.read_error_at != 0 && g_file_faults.reads == g_file_faults.read_error_at) {
    note_file_error(EIO);
    return kFileIoError;
  }
  if (!f.is_open) return kFileIoError;
  if (memory_files::owns(f)) return memory_files::read(f, buffer, n, got);
  auto* p = static_cast<unsigned char*>(buffer);
  while (got < n) {
    ssize_t r = ::read(f.fd, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      note_file_error(errno);
      return kFileIoError;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  // A short read means the end was reached, and the got bytes are valid. With 100 bytes left and n
  // = 64, the first call gives kFileOk with 64, the next kFileShortRead with 36.
  return got < n ? kFileShortRead : kFileOk;
}

int file_write(File& f, const void* buffer, size_t n) {
  ++g_file_faults.writes;
  const int nth = g_file_faults.writes;
  if (g_file_faults.no_space_at != 0 && nth == g_file_faults.no_space_at) {
    note_file_error(ENOSPC);
    return kFileNoSpace;
  }
  if (!f.is_open) return kFileIoError;
  const auto* p = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  // Half the data is really written before the failure is reported, so a partial file is left
  // behind: n = 9 writes 4 bytes.
  if (g_file_faults.short_write_at != 0 && nth == g_file_faults.short_write_at) {
    if (memory_files::owns(f)) {
      const int rc = memory_files::write(f, p, n / 2);
      if (rc == kFileOk) note_file_error(ENOSPC);
      return rc == kFileOk ? kFileShortWrite : rc;
    }
    int rc = write_all(f.fd, p, n / 2, done);
    if (rc == kFileOk) note_file_error(ENOSPC);
    return rc == kFileOk ? kFileShortWrite : rc;
  }
  if (memory_files::owns(f)) return memory_files::write(f, p, n);
  return write_all(f.fd, p, n, done);
}

int file_seek(File& f, uint64_t offset) {
  if (!f.is_open) return kFileIoError;
  if (memory_files::owns(f)) return memory_files::seek(f, offset);
  return ::lseek(f.fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? kFileIoError : kFileOk;
}

int file_seek_end(File& f) {
  if (!f.is_open) return kFileIoError;
  if (memory_files::owns(f)) return memory_files::seek_end(f);
  return ::lseek(f.fd, 0, SEEK_END) < 0 ? kFileIoError : kFileOk;
}

// 0 can mean the start of the file or a failure; the caller cannot tell them apart.
uint64_t file_tell(File& f) {
  if (!f.is_open) return 0;
  if (memory_files::owns(f)) return memory_files::tell(f);
  off_t pos = ::lseek(f.fd, 0, SEEK_CUR);
  return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

uint64_t file_size(File& f) {
  if (memory_files::owns(f)) return memory_files::size(f);
  struct stat st;
  if (!f.is_open || ::fstat(f.fd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// On disk the position does not move, so seek before writing after a cut. A size beyond the end
// extends the file with zeros.
int file_truncate(File& f, uint64_t size) {
  if (!f.is_open) return kFileIoError;
  if (memory_files::owns(f)) return memory_files::truncate(f, size);
  int rc;
  do {
    rc = ::ftruncate(f.fd, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? kFileOk : failed(errno);
}

// True for folders and devices on disk too. Links are followed, so one whose target is missing
// counts as absent.
bool file_exists(const char* name) {
  if (memory_folder_in_use()) return memory_files::exists(name);
  struct stat st;
  return ::stat(name, &st) == 0;
}

bool file_is_regular(const char* name) {
  if (memory_folder_in_use()) return memory_files::exists(name);
  struct stat st;
  return ::stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

int file_remove(const char* name) {
  if (memory_folder_in_use()) return memory_files::remove(name);
  return ::unlink(name) == 0 ? kFileOk : failed(errno);
}

// On disk an existing file named `to` is replaced; file_publish_new is the call that refuses to do
// so.
int file_rename(const char* from, const char* to) {
  ++g_file_faults.renames;
  if (g_file_faults.rename_error_at != 0 && g_file_faults.renames == g_file_faults.rename_error_at)
    return kFileIoError;
  if (memory_folder_in_use()) return memory_files::rename(from, to);
  return ::rename(from, to) == 0 ? kFileOk : failed(errno);
}

int file_create_temp(const char* near_path, std::string& name, File& f) {
  if (f.is_open) file_close(f);
  if (memory_folder_in_use()) return memory_files::create_temp(near_path, name, f);
  std::string path = near_path ? near_path : "";
  size_t slash = path.rfind('/');
  // Placed beside near_path so that a later rename stays within one file system: a/b.dat gives
  // a/kelmor-XXXXXX.tmp, and a path without a slash uses the current folder.
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string pattern = folder + "kelmor-XXXXXX.tmp";
  // An exit signal waits until the file has its name, so that the exit handlers
  // (exit_signals.h) find and remove it.
  ExitSignalsHeld held;
  // mkostemps creates the file with mode 0600, exclusively.
  int fd;
  do {
    // 4 is the length of ".tmp". The X characters are replaced in place, so pattern then holds the
    // real name.
    fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(errno);
  f.fd = fd;
  f.is_open = true;
  name = pattern;
  return kFileOk;
}

uint64_t free_space(const char* path) {
  if (memory_folder_in_use()) return uint64_t{1} << 40;
  struct statvfs vfs;
  const char* where = path && *path ? path : ".";
  if (::statvfs(where, &vfs) != 0) return 0;
  // f_bavail leaves out blocks reserved for the superuser and is counted in units of f_frsize.
  // Widening first keeps the product in 64 bits.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

FileStamp local_file_stamp(std::time_t t) {
  FileStamp out;
  struct tm local;
  if (::localtime_r(&t, &local) == nullptr) return out;
  // struct tm counts years from 1900 and months from 0, so 100 and 0 become 2000 and 1.
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec;
  return out;
}

std::vector<DirEntry> list_folder(const char* pattern) {
  std::vector<DirEntry> out;
  if (memory_folder_in_use()) {
    for (DirEntry& e : memory_files::entries())
      if (wildcard_match(pattern, e.name.c_str())) out.push_back(std::move(e));
    return out;  // already sorted by name
  }
  // The result is dropped, so a folder that cannot be read looks like an empty one.
  list_folder_at(".", pattern, out);
  return out;
}

int list_folder_at(const char* folder, const char* pattern, std::vector<DirEntry>& out) {
  out.clear();
  DIR* dir = ::opendir(folder);
  if (!dir) return failed(errno);
  const std::string prefix = std::string(folder) + "/";
  while (dirent* e = ::readdir(dir)) {
    if (!wildcard_match(pattern, e->d_name)) continue;
    struct stat st;
    // Entry names are relative to the folder, hence the prefix. An entry that vanished since
    // readdir is skipped, as are subfolders; a link to a regular file is kept.
    if (::stat((prefix + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back({e->d_name, static_cast<uint64_t>(st.st_size), st.st_mtime});
  }
  ::closedir(dir);
  // readdir gives no fixed order; sorting by bytes makes the list repeatable, with ASCII capitals
  // before small letters.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return kFileOk;
}

int file_read_whole(const char* name, std::string& out, uint64_t limit) {
  out.clear();
  File f;
  int rc = file_open_read(name, f);
  if (rc != kFileOk) return rc;
  const uint64_t size = file_size(f);
  // Tested before the buffer is sized, so an oversized file costs no memory. A file of exactly
  // limit bytes is accepted.
  if (size > limit) {
    file_close(f);
    return kFileTooLarge;
  }
  out.resize(static_cast<size_t>(size));
  size_t got = 0;
  // If the file shrank after its size was taken, the short read counts as a failure and out is
  // emptied.
  rc = size ? file_read(f, out.data(), out.size(), got) : kFileOk;
  file_close(f);
  if (rc != kFileOk) out.clear();
  return rc;
}

int file_write_atomic(const char* name, std::string_view bytes) {
  // Held until return, so an exit signal cannot end the process between creating the temporary
  // file and renaming or removing it.
  ExitSignalsHeld held;
  std::string temp;
  File f;
  int rc = file_create_temp(name, temp, f);
  if (rc != kFileOk) return rc;
  rc = bytes.empty() ? kFileOk : file_write(f, bytes.data(), bytes.size());
  // Data must reach the disk before the rename; otherwise a crash could leave the name on an
  // incomplete file.
  if (rc == kFileOk) rc = file_sync(f);
  const int closed = file_close(f);
  // The first error wins, but a failed close alone also prevents the rename.
  if (rc == kFileOk) rc = closed;
  if (rc == kFileOk) rc = file_rename(temp.c_str(), name);
  if (rc != kFileOk) {
    file_remove(temp.c_str());
    return rc;
  }
  // The new contents are already in place here, so a failure means only that the name may not
  // survive a crash.
  return folder_sync(name);
}

bool folder_exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int folder_create(const char* path) {
  // Creating first and examining EEXIST afterwards leaves no gap between test and creation; a
  // folder already there counts as success. The sync flushes the parent, which holds the new name.
  if (::mkdir(path, 0700) == 0) return folder_sync(path);
  if (errno == EEXIST && folder_exists(path)) return kFileOk;
  return file_error_number(errno);
}

}  // namespace kelmor
