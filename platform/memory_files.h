// An in-memory folder behind the file layer (files.h and file_durability.h): switched
// on, every call of both works on named byte strings instead of the disk, so that the
// archive fuzz target runs the engine thousands of times a second and never leaves a
// file behind. Not a file system: names are taken as given (a "/" in one is just a
// character), files are always regular, flushing always succeeds, and the fault seam of
// files.h applies as on disk. Locks follow flock: per file, one exclusive holder or any
// number of shared ones, refused at once when busy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelmor {

// Off by default. Switching it changes where later opens go; files opened before keep
// their backend until closed.
void memory_folder_use(bool on);
bool memory_folder_in_use();
// Forgets every file; open handles keep their bytes until they are closed.
void memory_folder_clear();
void memory_folder_put(const std::string& name, const std::vector<uint8_t>& bytes);
// False when there is no file of that name.
bool memory_folder_get(const std::string& name, std::vector<uint8_t>& out);
std::vector<std::string> memory_folder_names();  // sorted

}  // namespace kelmor
