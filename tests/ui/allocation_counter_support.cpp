// Replaces the global allocator with a counting one. It lives in its own file so
// that the compiler never inlines it into the code that frees.
#include <cstdlib>
#include <new>

#include "tests/ui/allocation_counter.h"

namespace {
long g_allocations = 0;
bool g_watching = false;
std::size_t g_largest = 0;

void count(std::size_t size) {
  ++g_allocations;
  if (g_watching && size > g_largest) g_largest = size;
}
}  // namespace

long allocation_count() { return g_allocations; }

void allocation_watch_start() {
  g_largest = 0;
  g_watching = true;
}

std::size_t allocation_watch_stop() {
  g_watching = false;
  return g_largest;
}

void* operator new(std::size_t size) {
  count(size);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too, or a nothrow allocation would be freed by the wrong allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  count(size);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
