// fsync, flock and the no-replace publish; see file_durability.h.
#include "platform/file_durability.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/memory_files.h"
#include "platform/memory_files_internal.h"

namespace kelmor {
namespace {

std::string folder_of(const char* path) {
  std::string p = path ? path : "";
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

int map_error(int err) {
  if (err != EEXIST) note_file_error(err);
  switch (err) {
    case EEXIST:
      return kFileExists;
    case ENOENT:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kFileAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kFileNoSpace;
    default:
      return kFileIoError;
  }
}

bool sync_fault() {
  ++g_file_faults.syncs;
  return g_file_faults.sync_error_at != 0 && g_file_faults.syncs == g_file_faults.sync_error_at;
}

// Same device and inode: the descriptor still holds the file that has this name.
bool is_file_named(int fd, const char* name, bool& gone) {
  struct stat open_file, named;
  gone = false;
  if (::fstat(fd, &open_file) != 0) return false;
  if (::stat(name, &named) != 0) {
    gone = errno == ENOENT;
    return false;
  }
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

int file_sync(File& f) {
  if (sync_fault()) return kFileIoError;
  if (!f.is_open) return kFileIoError;
  if (memory_files::owns(f)) return kFileOk;
  int rc;
  do {
    rc = ::fsync(f.fd);
  } while (rc != 0 && errno == EINTR);
  // Some file systems (pipes excluded, since only regular files are open) cannot sync;
  // that is not a failure of the data.
  if (rc != 0 && (errno == EINVAL || errno == ENOTSUP)) return kFileOk;
  return rc == 0 ? kFileOk : map_error(errno);
}

int folder_sync(const char* path) {
  if (memory_folder_in_use()) return kFileOk;
  if (sync_fault()) return kFileIoError;
  std::string folder = folder_of(path);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return map_error(errno);
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  int err = errno;
  ::close(fd);
  if (rc != 0 && (err == EINVAL || err == ENOTSUP)) return kFileOk;
  return rc == 0 ? kFileOk : map_error(err);
}

int file_lock(File& f, bool exclusive, int wait_ms) {
  if (!f.is_open) return kFileIoError;
  if (memory_files::owns(f)) return memory_files::lock(f, exclusive);
  const int op = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  const int step_ms = 10;
  for (int waited = 0;; waited += step_ms) {
    if (::flock(f.fd, op) == 0) return kFileOk;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return map_error(errno);
    if (waited >= wait_ms) return kFileLocked;
    timespec ts{0, step_ms * 1000000L};
    ::nanosleep(&ts, nullptr);
  }
}

int file_lock_named(File& f, const char* name, bool exclusive, int wait_ms) {
  // One process keeps the in-memory folder: no other can rename a file under it.
  if (memory_files::owns(f)) return file_lock(f, exclusive, wait_ms);
  for (int attempt = 0;; ++attempt) {
    const int rc = file_lock(f, exclusive, wait_ms);
    if (rc != kFileOk) return rc;
    bool gone = false;
    if (is_file_named(f.fd, name, gone)) return kFileOk;
    if (gone) return kFileNotFound;
    if (attempt == 100) return kFileLocked;  // replaced again and again
    // Open the file now in place onto the same descriptor, in the same mode; closing
    // the old one lets go of its lock.
    const int flags = ::fcntl(f.fd, F_GETFL);
    const int fresh = ::open(name, (flags & O_ACCMODE) | O_CLOEXEC);
    if (fresh < 0) return map_error(errno);
    const int moved = ::dup3(fresh, f.fd, O_CLOEXEC);
    const int err = errno;
    ::close(fresh);
    if (moved < 0) return map_error(err);
  }
}

int file_take_mode(File& f, const char* like) {
  struct stat st;
  if (!f.is_open || ::stat(like, &st) != 0) return kFileIoError;
  return ::fchmod(f.fd, st.st_mode & 07777) == 0 ? kFileOk : map_error(errno);
}

int file_keep_copy(const char* from, const char* to) {
  ++g_file_faults.links;
  if (g_file_faults.link_error_at != 0 && g_file_faults.links == g_file_faults.link_error_at)
    return kFileIoError;
  if (::link(from, to) == 0) return folder_sync(to);
  int err = errno;
  if (err == EEXIST) return kFileExists;
  if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EMLINK && err != EXDEV)
    return map_error(err);
  // No hard links here: a copy, written in full and flushed before it has its name.
  File in, out;
  std::string temp;
  if (int rc = file_open_read(from, in); rc != kFileOk) return rc;
  int rc = file_create_temp(to, temp, out);
  uint8_t piece[64 * 1024];
  for (size_t got = sizeof piece; rc == kFileOk && got == sizeof piece;) {
    rc = file_read(in, piece, sizeof piece, got);
    if (rc == kFileShortRead) rc = kFileOk;
    if (rc == kFileOk && got) rc = file_write(out, piece, got);
  }
  if (rc == kFileOk) rc = file_sync(out);
  file_close(in);
  if (file_close(out) != kFileOk && rc == kFileOk) rc = kFileIoError;
  if (rc == kFileOk) rc = file_publish_new(temp.c_str(), to);
  if (rc != kFileOk) ::unlink(temp.c_str());
  return rc;
}

int file_unlock(File& f) {
  if (!f.is_open) return kFileIoError;
  if (memory_files::owns(f)) return memory_files::unlock(f);
  return ::flock(f.fd, LOCK_UN) == 0 ? kFileOk : map_error(errno);
}

int file_publish_new(const char* from, const char* to) {
  if (memory_folder_in_use()) return memory_files::publish_new(from, to);
  if (::link(from, to) == 0) {
    ::unlink(from);
    return folder_sync(to);
  }
  int err = errno;
  if (err == EEXIST) return kFileExists;
  // File systems without hard links: a rename that refuses to replace.
  if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EMLINK) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return folder_sync(to);
    return map_error(errno);
  }
  return map_error(err);
}

}  // namespace kelmor
