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
// file_lock on the file that `name` names when the lock is granted. A file replaced by a
// rename while we waited (kelmor-arc compact and salvage do that) is let go and `f`
// opened again under `name`, in the mode it had, until the lock is held on the file in
// place. kFileNotFound when `name` is gone.
int file_lock_named(File& f, const char* name, bool exclusive, int wait_ms);

// Gives the open file the permission bits of the file named `like` (a file written to
// replace another keeps that one's mode).
int file_take_mode(File& f, const char* like);

// Makes `to` a copy of the file `from` that stays as it is when `from` is replaced: a
// hard link, or where links are not supported a full copy, flushed. Never replaces an
// existing `to` (kFileExists). The folder is flushed.
int file_keep_copy(const char* from, const char* to);

// Gives the file `from` the name `to` only if `to` does not exist yet (hard link, then
// unlink of `from`; a rename that refuses to replace where links are not supported),
// then flushes the folder. kFileExists when `to` is there; `from` is then left as it was.
int file_publish_new(const char* from, const char* to);

}  // namespace kelmor
