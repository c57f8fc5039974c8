#pragma once

#include <cstddef>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

// Memory for the large arrays that reading a music database takes: its text, a
// view per line, the sort's keys. Tens of megabytes of fresh memory in 4 KB pages
// cost a page fault each, and on a virtual machine those faults can take longer
// than all the work done in the memory; in 2 MB pages they are few.
namespace mixotron {

// Raw memory of at least `bytes`, in 2 MB pages where the system gives them.
// Small sizes come from the ordinary heap. Throws std::bad_alloc as operator new.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* memory, std::size_t bytes);

// An allocator over allocateLarge whose elements are default-initialised: a
// vector of char resized to hold a file is not first filled with zeros.
template <typename T>
struct LargePageAllocator {
  using value_type = T;

  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) { return static_cast<T*>(allocateLarge(count * sizeof(T))); }
  void deallocate(T* memory, std::size_t count) noexcept { freeLarge(memory, count * sizeof(T)); }

  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(place)) U;
    } else {
      ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
  }

  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

// Reads the whole regular file at `path` into `bytes`. False, with `bytes` empty
// and a readable reason in `error` (when given), when it cannot be opened or read
// or is no regular file (a folder, a device).
bool readLargeFile(const std::filesystem::path& path, LargeVector<char>& bytes,
                   std::string* error = nullptr);

}  // namespace mixotron
