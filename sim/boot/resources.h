// What the resource allocation of a boot gave each function: its BARs as
// sizing revealed them, a bridge's three windows, and how much of each root
// bridge aperture is in use.
#pragma once

#include <array>
#include <cstdint>

#include "sim/platform/platform.h"

// A bridge's windows and a root bridge's apertures, in this order.
enum class WindowKind {
  Memory,
  Prefetchable,
  Io,
};
inline constexpr size_t kWindowKinds = 3;

struct BarReport {
  uint8_t index = 0;
  BarKind kind = BarKind::Memory32;
  bool prefetchable = false;
  uint64_t size = 0;
  bool assigned = false;
  uint64_t base = 0;
};

struct WindowReport {
  uint64_t size = 0;  // 0: the bridge needs no window of this kind
  uint64_t align = 0;
  bool above4G = false;  // prefetchable: placed in the 64-bit aperture
  bool assigned = false;
  uint64_t base = 0;
  uint64_t missing = 0;  // unassigned: how much the aperture lacked
};

struct ApertureUse {
  ApertureSpec range;
  uint64_t used = 0;     // bytes of the windows and BARs placed in it
  uint64_t missing = 0;  // bytes that did not fit, summed over what was left out
};

// The 32-bit memory, 64-bit memory and I/O apertures of one root bridge.
enum class ApertureKind {
  Memory32,
  Memory64,
  Io,
};
using RootBridgeApertureUse = std::array<ApertureUse, 3>;
