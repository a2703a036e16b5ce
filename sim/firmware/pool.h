// The simulated firmware's pool allocator: tracks every live buffer with its
// size and type, can be told to fail the Nth allocation, and reports frees of
// pointers it never handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "include/uefi_base.h"

class SimPool {
 public:
  struct Block {
    size_t size;
    EFI_MEMORY_TYPE type;
    uint64_t serial;  // 1 for the first allocation since the last Reset
  };

  SimPool() = default;
  SimPool(const SimPool&) = delete;
  SimPool& operator=(const SimPool&) = delete;
  ~SimPool();

  // Returns EFI_OUT_OF_RESOURCES for the allocation chosen by FailAllocation,
  // EFI_INVALID_PARAMETER for a null out-pointer, else EFI_SUCCESS. New memory
  // is filled with a pattern, not zeros: callers must clear what they use.
  EFI_STATUS Allocate(EFI_MEMORY_TYPE type, UINTN size, void** buffer);
  // Frees a live buffer; a pointer it never handed out (or already freed) is
  // recorded in BadFrees and answered with EFI_INVALID_PARAMETER.
  EFI_STATUS Free(void* buffer);

  // Makes the n-th allocation from now fail (1 = the next one); 0 disables.
  void FailAllocation(uint64_t n);

  uint64_t AllocationCalls() const { return allocationCalls_; }
  uint64_t FreeCalls() const { return freeCalls_; }
  const std::map<void*, Block>& Live() const { return live_; }
  const std::vector<void*>& BadFrees() const { return badFrees_; }
  bool Owns(const void* buffer) const { return live_.count(const_cast<void*>(buffer)) != 0; }

  // Releases every live buffer and forgets all counts and failures.
  void Reset();

  static constexpr uint8_t kFreshPattern = 0xAF;

 private:
  std::map<void*, Block> live_;
  std::vector<void*> badFrees_;
  uint64_t allocationCalls_ = 0;
  uint64_t freeCalls_ = 0;
  uint64_t failAt_ = 0;  // allocation call number that fails, 0 = none
};
