// fsync, flock and the no-replace publish; see file_durability.h.
#include "platform/file_durability.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

int file_sync(File& f) {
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
