// What the resource allocation of a boot gave each function: its BARs as
// sizing revealed them, a bridge's three windows, and how much of each root
// bridge aperture is in use.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/platform/platform.h"

// A bridge's windows and a root bridge's apertures, in this order.
enum class WindowKind {
  Memory,
  Prefetchable,
  Io,
};
inline constexpr size_t kWindowKinds = 3;
// How every report names a window kind: "memory", "prefetchable", "I/O".
inline constexpr const char* kWindowTexts[kWindowKinds] = {"memory", "prefetchable", "I/O"};
inline const char* WindowText(WindowKind kind) { return kWindowTexts[static_cast<size_t>(kind)]; }

struct BarReport {
  uint8_t index = 0;
  BarKind kind = BarKind::Memory32;
  bool prefetchable = false;
  uint64_t size = 0;
  bool assigned = false;
  uint64_t base = 0;
  bool optional = false;  // hot-added: the device works without it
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
// How every report names an aperture, in ApertureKind's order.
inline constexpr const char* kApertureTexts[] = {"32-bit memory", "64-bit memory", "I/O"};
inline const char* ApertureText(ApertureKind kind) {
  return kApertureTexts[static_cast<size_t>(kind)];
}

// The resources a plugged device is checked against, in this order.
enum class PlugResource {
  Buses,
  Memory,
  Prefetchable,
  Io,
};
inline constexpr size_t kPlugResources = 4;
// How every report names a resource of a hot-add, in PlugResource's order.
inline constexpr const char* kPlugResourceTexts[kPlugResources] = {"buses", "memory",
                                                                   "prefetchable", "I/O"};

// One resource of a hot-add: what the device needs, what the port holds, and
// whether the device fits in it. Each item (a BAR of a function below the
// port, a window of a bridge of the device) is placed first-fit into the
// port's window, largest alignment first, at the lowest address that
// satisfies its alignment; required items first, then the optional BARs in
// what is left.
struct ResourceVerdict {
  uint64_t need = 0;     // bus numbers or bytes, packed from an aligned base
  uint64_t reserve = 0;  // the port's bus range or window
  bool fits = true;      // every required item was placed
  // The smallest growth of the reserve's end with which every required item
  // is placed; 0 when it fits.
  uint64_t missesBy = 0;
  bool optional = false;      // every item of the need is optional
  uint64_t optionalLeft = 0;  // bytes of optional BARs left unassigned
  // Prefetchable memory placed in the port's memory window, as operating
  // systems place it when the port has no prefetchable window or its window
  // lies above 4 GiB and the memory must lie below.
  bool inMemoryWindow = false;
  uint64_t fromPrefetchable = 0;  // memory: bytes of prefetchable memory placed in this window
  // The miss is more than need - reserve: the window's base is not aligned
  // enough for the largest item.
  bool baseMisaligned = false;
  // A window that misses: whether its port is a root port, whose window an
  // operating system may re-size into the free part of the aperture (behind
  // a switch it cannot without enumerating the switch again), and how many
  // bytes of that aperture are free.
  bool atRootPort = false;
  uint64_t apertureFree = 0;
};

// A device hot-added into a port after the boot.
struct PlugReport {
  uint8_t rootBridge = 0;
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
  std::string portName;
  std::string deviceName;
  std::array<ResourceVerdict, kPlugResources> resources{};
  // Every required item of every resource was placed.
  bool Fits() const {
    for (const ResourceVerdict& verdict : resources) {
      if (!verdict.fits) return false;
    }
    return true;
  }
};
