// The calls of the in-memory folder that files.cpp and file_durability.cpp hand on to
// while it is in use (memory_files.h). A File of the folder carries a descriptor of
// kMemoryFdBase or above, which no real descriptor reaches. Results and error numbers
// are those of files.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kelmor::memory_files {

constexpr int kMemoryFdBase = 1 << 28;

inline bool owns(const File& f) { return f.is_open && f.fd >= kMemoryFdBase; }

enum class OpenMode { kRead, kReadWrite, kCreate };
int open(const char* name, OpenMode mode, File& f);
int close(File& f);
int read(File& f, void* buffer, size_t n, size_t& got);
int write(File& f, const void* buffer, size_t n);
int seek(File& f, uint64_t offset);
int seek_end(File& f);
uint64_t tell(File& f);
uint64_t size(File& f);
int truncate(File& f, uint64_t size);
bool exists(const char* name);
int remove(const char* name);
int rename(const char* from, const char* to);
int create_temp(const char* near_path, std::string& name, File& f);
int lock(File& f, bool exclusive);
int unlock(File& f);
int publish_new(const char* from, const char* to);
std::vector<DirEntry> entries();

}  // namespace kelmor::memory_files
