// What the archive engine needs beyond plain reads and writes to keep an archive whole
// across a full disk, a kill or a second copy of the program: flushing to the disk,
// advisory whole-file locks and publishing a new file without replacing an existing one.
// Works on the File of files.h; adds no second way to open files.
#pragma once

#include "platform/files.h"

namespace kelmor {

constexpr int kFileExists = 80;  // publish found a file of that name already there
constexpr int kFileLocked = 33;  // the lock stayed busy for the whole wait

// Flushes the file's data and size to the disk.
int file_sync(File& f);
// Flushes the folder that holds `path`, so that a created or renamed name survives a crash.
int folder_sync(const char* path);

// Whole-file advisory lock (flock): shared for readers, exclusive for writers. A busy
// lock is retried for about `wait_ms` milliseconds, then kFileLocked. Closing the file
// releases it; so does the death of the process.
int file_lock(File& f, bool exclusive, int wait_ms);
int file_unlock(File& f);

// Gives the file `from` the name `to` only if `to` does not exist yet (hard link, then
// unlink of `from`; a rename that refuses to replace where links are not supported),
// then flushes the folder. kFileExists when `to` is there; `from` is then left as it was.
int file_publish_new(const char* from, const char* to);

}  // namespace kelmor
