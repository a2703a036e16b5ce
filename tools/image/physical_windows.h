// The physical address ranges the driver image reads by plain loads, backed in
// this process at their own addresses and filled from the simulated hardware:
// both configuration windows (256 buses of 1 MiB per root bridge) and the
// chipset's private register window (256 ports of 64 KiB).
//
// Only the units that hold something get memory of their own: every bus
// without a present function and every port without a set register maps one
// shared, read-only 1 MiB file of all ones, so the 528 MiB cost a few pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/hardware/hardware.h"

class PhysicalWindows {
 public:
  PhysicalWindows() = default;
  ~PhysicalWindows();
  PhysicalWindows(const PhysicalWindows&) = delete;
  PhysicalWindows& operator=(const PhysicalWindows&) = delete;

  // Releases any earlier mapping, then maps both windows filled from hardware
  // and installs hardware's write observer so that configuration writes reach
  // the mapping. Returns false with one line in error, with nothing left
  // mapped, when a range is already taken in this process or cannot be mapped.
  bool Map(SimHardware& hardware, std::string* error);
  // Releases every mapping and removes the write observer.
  void Unmap();
  bool IsMapped() const { return !units_.empty(); }

 private:
  struct Unit {
    uint64_t address;
    size_t size;
    bool own;  // private writable memory; otherwise the shared all-ones file
  };

  bool MapUnit(uint64_t address, size_t size, bool own, int allOnesFile, std::string* error);
  bool MapConfigWindows(const SimHardware& hardware, int allOnesFile, std::string* error);
  bool MapPrivateWindow(const SimHardware& hardware, int allOnesFile, std::string* error);
  void MirrorConfigWrite(uint64_t address);

  std::vector<Unit> units_;  // the configuration buses in order, then the ports
  SimHardware* hardware_ = nullptr;
};

// The process's one set of windows: the physical ranges exist once in an
// address space, so image boots and tests share this instance. Never
// destroyed.
PhysicalWindows& ProcessPhysicalWindows();
