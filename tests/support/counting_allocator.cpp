#include "tests/support/counting_allocator.h"

#include <execinfo.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* memory, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);
extern "C" void __libc_free(void* memory);

namespace {

std::atomic<bool> armed{false};
std::atomic<int> allocations{0};
void* firstStack[32];
std::atomic<int> firstStackDepth{0};

void noteAllocation() {
  if (!armed.load(std::memory_order_relaxed)) return;
  if (allocations.fetch_add(1) == 0) {
    // backtrace was run once before arming, so it does not allocate here.
    firstStackDepth.store(backtrace(firstStack, 32));
  }
}

}  // namespace

namespace mixotron::testing {

void armAllocationCount() {
  void* warmUp[4];
  backtrace(warmUp, 4);  // loads what backtrace needs, allocating, before the count
  firstStackDepth.store(0);
  allocations.store(0);
  armed.store(true);
}

int disarmAllocationCount() {
  armed.store(false);
  return allocations.load();
}

void printFirstAllocationStack() {
  backtrace_symbols_fd(firstStack, firstStackDepth.load(), 2);
}

}  // namespace mixotron::testing

extern "C" void* malloc(size_t size) {
  noteAllocation();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  noteAllocation();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* memory, size_t size) {
  noteAllocation();
  return __libc_realloc(memory, size);
}
extern "C" int posix_memalign(void** memory, size_t alignment, size_t size) {
  noteAllocation();
  *memory = __libc_memalign(alignment, size);
  return *memory != nullptr || size == 0 ? 0 : ENOMEM;
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
extern "C" void* memalign(size_t alignment, size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}

void* operator new(size_t size) {
  noteAllocation();
  if (void* memory = __libc_malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  noteAllocation();
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* memory) noexcept { __libc_free(memory); }
void operator delete[](void* memory) noexcept { __libc_free(memory); }
void operator delete(void* memory, size_t) noexcept { __libc_free(memory); }
void operator delete[](void* memory, size_t) noexcept { __libc_free(memory); }
