#pragma once

// A count of every allocation a test program makes while the count is armed, on
// any thread: counting_allocator.cpp replaces C's malloc family (the aligned forms
// too, which FFmpeg uses) and the global operator new. Link that file into a test
// program (one that is not built with a sanitizer, which has its own allocator)
// and call these from its tests.

namespace mixotron::testing {

// Starts counting from zero. The first allocation's call stack is kept.
void armAllocationCount();
// Stops counting; the allocations made since armAllocationCount.
int disarmAllocationCount();
// Writes the first counted allocation's call stack to standard error.
void printFirstAllocationStack();

}  // namespace mixotron::testing
