// Counts heap allocations made while a scope is open (the whole test binary's operator new reports
// here), to hold per-event and per-frame paths to allocating nothing.
#pragma once

namespace rb::test {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  int Count() const;

 private:
  int start;
};

}  // namespace rb::test
