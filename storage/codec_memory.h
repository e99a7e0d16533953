// Allocation of the compressor's working memory, with a seam for tests. The codec's
// only allocations are the match finder's tables and the block buffer, made per
// member; a test can refuse them to reach the out-of-memory stops.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace kelmor {

struct CodecMemory {
  // When set and it returns true for a request, that allocation fails.
  bool (*refuse)(std::size_t bytes) = nullptr;
};
extern CodecMemory g_codec_memory;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using CodecBuffer = std::unique_ptr<T[], FreeDeleter>;

// count elements of T, zero-filled; null when refused or when memory is short.
template <typename T>
CodecBuffer<T> codec_allocate(std::size_t count) {
  std::size_t bytes = count * sizeof(T);
  if (g_codec_memory.refuse != nullptr && g_codec_memory.refuse(bytes)) return nullptr;
  return CodecBuffer<T>(static_cast<T*>(std::calloc(count, sizeof(T))));
}

}  // namespace kelmor
