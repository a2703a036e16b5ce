/*
 * Wraps malloc and free, keeping each live block in a map so that Free can tell its own pointers
 * from foreign ones.
 */
#include "sim/firmware/pool.h"

#include <cstdlib>
#include <cstring>

#include "include/efi_status.h"

SimPool::~SimPool() { Reset(); }

EFI_STATUS SimPool::Allocate(EFI_MEMORY_TYPE type, UINTN size, void** buffer) {
  ++allocationCalls_;
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (failAt_ != 0 && allocationCalls_ == failAt_) return EFI_OUT_OF_RESOURCES;
  // A zero-size request still gets one byte, so its address is unique as a map key.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) return EFI_OUT_OF_RESOURCES;
  std::memset(memory, kFreshPattern, size);
  live_[memory] = Block{size, type, allocationCalls_};
  *buffer = memory;
  return EFI_SUCCESS;
}

EFI_STATUS SimPool::Free(void* buffer) {
  ++freeCalls_;
  auto it = live_.find(buffer);
  if (it == live_.end()) {
    badFrees_.push_back(buffer);
    return EFI_INVALID_PARAMETER;
  }
  std::free(buffer);
  live_.erase(it);
  return EFI_SUCCESS;
}

// Stores an absolute call number: after 5 calls, n = 2 gives 7, so the failure strikes once.
void SimPool::FailAllocation(uint64_t n) { failAt_ = n == 0 ? 0 : allocationCalls_ + n; }

void SimPool::Reset() {
  for (auto& entry : live_) std::free(entry.first);
  live_.clear();
  badFrees_.clear();
  allocationCalls_ = 0;
  freeCalls_ = 0;
  failAt_ = 0;
}
