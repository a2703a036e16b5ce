/*
 * Turns a tree of numbered PCI functions into programmed addresses in three passes over each root
 * bridge. Sizing works from the leaves up: BAR sizes come from the hardware, and each bridge's
 * windows come from the BARs and windows of its direct children. Placement then runs from the root
 * down: an item gets a base in an aperture, and placing a bridge window at once places what lies
 * inside it. Programming comes last and reads only the report nodes, which carry all state between
 * the passes. Sizing and placement must sort and align items the same way, or a window could turn
 * out too small for its contents.
 */
#include "sim/boot/resource_allocator.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "include/pci_registers.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/bar_layout.h"
#include "sim/text/function_label.h"

namespace {

using namespace pci;

// Marks a sum that ran past 64 bits. The top address itself is given up for this, so a result
// equal to it counts as not placeable.
constexpr uint64_t kNoAddress = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kAllOnes32 = 0xFFFFFFFF;
constexpr uint32_t kIoUpperHalf = 0xFFFF0000;
// The highest power of two that 64 bits can hold.
constexpr uint64_t kLargestAlignment = uint64_t{1} << 63;
// Written together with a limit of 0, this puts the base above the limit, which closes the window.
constexpr uint16_t kDisabledMemoryBase = 0xFFF0;
constexpr uint8_t kDisabledIoBase = 0xF0;

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? kNoAddress : sum;
}

// One thing to place in a window: a BAR of a function, a child bridge's
// window, or the padding a hot-plug controller holds for what comes later.
struct Item {
  uint64_t size = 0;
  uint64_t align = 1;
  bool above4GCapable = false;  // prefetchable: may be placed above 4 GiB
  // Points into the report's own vectors, so no children or bars may be added or removed while
  // items are in use. Null marks padding.
  BootNodeReport* node = nullptr;
  int bar = -1;  // index into node->bars, or -1 for node's window (or padding)
};

uint64_t Granularity(WindowKind kind) {
  return kind == WindowKind::Io ? kIoWindowGranularity : kMemoryWindowGranularity;
}

// An alignment mask 2^n - 1 as the alignment 2^n; other masks are rounded
// up to the next such alignment.
uint64_t AlignmentOfMask(uint64_t mask) {
  // Without this stop the loop would shift the top bit out and return 0. Ordinary masks take the
  // loop: 0xFFFFF gives 0x100000, 5 gives 8, and 0 gives 1.
  if (mask >= kLargestAlignment - 1) return kLargestAlignment;
  uint64_t align = 1;
  while (align - 1 < mask) align <<= 1;
  return align;
}

// The bridge tells in the low bits of its prefetchable base register whether it decodes 64-bit
// addresses there.
bool SupportsPrefetchable64(const BootNodeReport& node) {
  return (Hardware().PeekConfig8(node.rootBridge, node.bus, node.device, node.function,
                                 kPrefetchableMemoryBase) &
          kMemoryWindowAddressingMask) == kMemoryWindowAddressing64;
}

// Looks only one level down. A child bridge stands for its whole subtree through its window, so
// the children's windows must be sized before this is called.
std::vector<Item> ItemsBelow(std::vector<BootNodeReport>& children, WindowKind kind) {
  std::vector<Item> items;
  for (BootNodeReport& child : children) {
    for (size_t i = 0; i < child.bars.size(); ++i) {
      const BarReport& bar = child.bars[i];
      if (BarWindowKind(bar) != kind) continue;
      // A BAR must sit on a multiple of its own size, so the size is also the alignment.
      items.push_back(
          {bar.size, bar.size, bar.kind == BarKind::Memory64, &child, static_cast<int>(i)});
    }
    const WindowReport& window = child.windows[static_cast<size_t>(kind)];
    // Skipping empty windows keeps every item at one byte or more, which the "size - 1" in Place
    // relies on.
    if (child.isBridge && window.size != 0) {
      items.push_back({window.size, window.align, window.above4G, &child, -1});
    }
  }
  return items;
}

// The padding of a hot-plug controller as one more item of its window.
bool PaddingItem(const BootNodeReport& node, WindowKind kind, Item* item) {
  // Returning here leaves the caller's item untouched. A reserve counts only when its status is 0.
  if (!node.hotPlugController || node.reserve.status != 0) return false;
  const ReserveReport& reserve = node.reserve;
  switch (kind) {
    case WindowKind::Memory:
      *item = {reserve.memBytes, AlignmentOfMask(reserve.memAlignMask), false, nullptr, -1};
      break;
    case WindowKind::Prefetchable:
      *item = {reserve.pmemBytes, AlignmentOfMask(reserve.pmemAlignMask),
               reserve.pmemGranularity == 64, nullptr, -1};
      break;
    // I/O padding asks for no alignment of its own; the window's granularity supplies it.
    case WindowKind::Io:
      *item = {reserve.ioBytes, 1, false, nullptr, -1};
      break;
  }
  return item->size != 0;
}

// Largest alignment first; equal alignments keep the order of the bus scan.
void SortForPlacement(std::vector<Item>& items) {
  // Large alignments first keeps gaps small: a 1 MiB BAR then a 4 KiB one end at 0x101000, while
  // the reverse order ends at 0x200000. The stable sort makes the result repeatable, so PlaceBelow
  // finds the layout that SizeWindowsBelow measured.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.align > b.align; });
}

void RecordPlace(const Item& item, WindowKind kind, uint64_t base, bool above4G) {
  if (item.node == nullptr) return;  // padding holds its room and nothing else
  if (item.bar >= 0) {
    BarReport& bar = item.node->bars[static_cast<size_t>(item.bar)];
    bar.assigned = true;
    bar.base = base;
    return;
  }
  // AssignWindow calls PlaceBelow, which comes back here for each item inside, so one call settles
  // the whole subtree for this kind.
  AssignWindow(*item.node, kind, base, above4G);
}

// Keeps the window kind beside the item because the 32-bit memory list mixes plain and
// prefetchable items.
struct PlacedItem {
  Item item;
  WindowKind kind;
};

// Shares out the apertures of one root bridge among the items on its bus 0. It holds references
// only, so the apertures, the nodes and the report must outlive it, and the windows must be sized
// before Run.
class RootBridgeAllocation {
 public:
  RootBridgeAllocation(uint8_t rootBridge, const RootBridgeApertures& apertures,
                       std::vector<BootNodeReport>& bus0, BootReport& report)
      : rootBridge_(rootBridge), apertures_(apertures), bus0_(bus0), report_(report) {}

  void Run() {
    RootBridgeApertureUse& use = report_.apertures[rootBridge_];
    use[static_cast<size_t>(ApertureKind::Memory32)].range = apertures_.mem32;
    use[static_cast<size_t>(ApertureKind::Memory64)].range = apertures_.mem64;
    use[static_cast<size_t>(ApertureKind::Io)].range = apertures_.io;
    bool has64 = !apertures_.mem64.IsEmpty();

    std::vector<PlacedItem> mem32, mem64, io;
    for (WindowKind kind : {WindowKind::Memory, WindowKind::Prefetchable, WindowKind::Io}) {
      for (const Item& item : ItemsBelow(bus0_, kind)) {
        if (kind == WindowKind::Io) {
          io.push_back({item, kind});
        } else if (kind == WindowKind::Prefetchable && has64 && item.above4GCapable) {
          mem64.push_back({item, kind});
        } else {
          mem32.push_back({item, kind});
        }
      }
    }
    Place(ApertureKind::Memory32, mem32);
    Place(ApertureKind::Memory64, mem64);
    Place(ApertureKind::Io, io);
  }

 private:
  // Places the items one after the other from the aperture's base, largest
  // alignment first, as firmware lays out a root bridge. An item that no
  // longer fits is left unassigned and the next ones are still tried.
  void Place(ApertureKind aperture, std::vector<PlacedItem>& items) {
    ApertureUse& use = report_.apertures[rootBridge_][static_cast<size_t>(aperture)];
    std::stable_sort(items.begin(), items.end(), [](const PlacedItem& a, const PlacedItem& b) {
      return a.item.align > b.item.align;
    });
    uint64_t cursor = use.range.base;
    bool empty = use.range.IsEmpty();
    for (const PlacedItem& placed : items) {
      const Item& item = placed.item;
      uint64_t start = AlignUp(cursor, item.align);
      // The last byte of the item, not one past it, so that it compares directly with the
      // aperture's inclusive limit.
      uint64_t end = SaturatingAdd(start, item.size - 1);
      if (empty || start == kNoAddress || end == kNoAddress || end > use.range.limit) {
        // With a limit of 0xDFFFFFFF and the cursor at 0xDFF00000, a 2 MiB window aligned to 1 MiB
        // would end at 0xE00FFFFF, so 0x100000 bytes are missing. An empty aperture misses the
        // whole item, and an overflow is kept as the saturated value.
        uint64_t missing =
            empty ? item.size : (end == kNoAddress ? kNoAddress : end - use.range.limit);
        // A failed item does not move the cursor, so each shortfall is measured as if the earlier
        // failures were not there, and this is their sum.
        use.missing = SaturatingAdd(use.missing, missing);
        LeaveUnassigned(aperture, placed, missing);
        continue;
      }
      RecordPlace(item, placed.kind, start, aperture == ApertureKind::Memory64);
      // Counts item sizes only; gaps left by alignment are not included.
      use.used = SaturatingAdd(use.used, item.size);
      // Cannot wrap, because an end at the top address was turned away above.
      cursor = end + 1;
    }
  }

  // Reports the item that missed and nothing under it: for a window, RecordPlace was not called,
  // so everything inside it stays unassigned too. The node is never null here, as padding only
  // enlarges windows and is not placed itself.
  void LeaveUnassigned(ApertureKind aperture, const PlacedItem& placed, uint64_t missing) {
    const Item& item = placed.item;
    BootProblem problem;
    problem.rootBridge = item.node->rootBridge;
    problem.bus = item.node->bus;
    problem.device = item.node->device;
    problem.function = item.node->function;
    problem.name = item.node->name;
    problem.window = placed.kind;
    problem.aperture = aperture;
    problem.size = item.size;
    problem.amount = missing;
    if (item.bar >= 0) {
      problem.kind = ProblemKind::BarLeftUnassigned;
      problem.index = item.node->bars[static_cast<size_t>(item.bar)].index;
    } else {
      problem.kind = ProblemKind::WindowLeftUnassigned;
      item.node->windows[static_cast<size_t>(placed.kind)].missing = missing;
    }
    report_.problems.push_back(problem);
  }

  uint8_t rootBridge_;
  const RootBridgeApertures& apertures_;
  std::vector<BootNodeReport>& bus0_;
  BootReport& report_;
};

// Reads back a BAR register after writing all ones, and restores it.
uint32_t ProbeRegister(const BootNodeReport& node, uint16_t offset) {
  SimHardware& hw = Hardware();
  uint8_t rb = node.rootBridge, bus = node.bus, dev = node.device, fn = node.function;
  uint32_t original = hw.PeekConfig32(rb, bus, dev, fn, offset);
  hw.WriteConfig32(rb, bus, dev, fn, offset, kAllOnes32);
  // Address bits below the BAR's size are fixed at zero and do not take the ones, so the answer
  // shows the size.
  uint32_t answer = hw.PeekConfig32(rb, bus, dev, fn, offset);
  // Puts the old value back, so probing leaves no address of all ones behind.
  hw.WriteConfig32(rb, bus, dev, fn, offset, original);
  return answer;
}

void SizeBars(BootNodeReport& node) {
  // Lets a function be sized again without doubling its entries.
  node.bars.clear();
  uint8_t layout =
      Hardware().PeekConfig8(node.rootBridge, node.bus, node.device, node.function, kHeaderType) &
      kHeaderLayoutMask;
  uint32_t count = layout == kHeaderLayoutEndpoint ? kEndpointBarCount
                   : layout == kHeaderLayoutBridge ? kBridgeBarCount
                                                   : 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t answer = ProbeRegister(node, BarOffset(static_cast<uint8_t>(i)));
    if (answer == 0) continue;  // not implemented
    BarReport bar;
    bar.index = static_cast<uint8_t>(i);
    if ((answer & kBarIoSpace) != 0) {
      // A 32-byte I/O BAR that answers 0xFFE1 gives 0xFFE0, then 0xFFFFFFE0 with the upper half
      // filled in; the complement 0x1F plus 1 is 32.
      uint32_t mask = answer & kBarIoAddressMask;
      // Devices may hardwire the upper half of an I/O BAR to zero.
      if ((mask & kIoUpperHalf) == 0) mask |= kIoUpperHalf;
      bar.kind = BarKind::Io;
      bar.size = uint64_t{static_cast<uint32_t>(~mask)} + 1;
    } else {
      uint64_t mask = answer & kBarMemoryAddressMask;
      // A 64-bit BAR takes two registers, so the last register cannot start one and is handled as
      // 32-bit.
      bool is64 = (answer & kBarMemoryTypeMask) == kBarMemoryType64 && i + 1 < count;
      if (is64) {
        // An 8 GiB prefetchable BAR answers 0x0000000C and 0xFFFFFFFE. The mask becomes
        // 0xFFFFFFFE00000000 and the size 0x200000000.
        mask |= uint64_t{ProbeRegister(node, BarOffset(static_cast<uint8_t>(i + 1)))} << 32;
        // The next register is the upper half of this BAR and must not be sized as a BAR of its
        // own.
        ++i;
      } else {
        // Filling the upper half with ones keeps the complement within 32 bits; otherwise the size
        // would come out far beyond 4 GiB.
        mask |= ~uint64_t{kAllOnes32};
      }
      bar.kind = is64 ? BarKind::Memory64 : BarKind::Memory32;
      bar.prefetchable = (answer & kBarPrefetchable) != 0;
      bar.size = ~mask + 1;
    }
    // A mask with no address bits wraps to size 0 and is dropped, which also keeps zero alignments
    // out of the placement.
    if (bar.size != 0) node.bars.push_back(bar);
  }
}

void WriteWindow(const BootNodeReport& node, WindowKind kind) {
  SimHardware& hw = Hardware();
  uint8_t rb = node.rootBridge, bus = node.bus, dev = node.device, fn = node.function;
  const WindowReport& window = node.windows[static_cast<size_t>(kind)];
  bool open = window.assigned && window.size != 0;
  // For an empty window the limit wraps, but it is not used then because open is false.
  uint64_t base = window.base, limit = window.base + window.size - 1;
  switch (kind) {
    // The registers hold only the upper address bits, and the bridge takes the rest as zeros for
    // the base and ones for the limit. Window sizes are whole granules, so nothing is lost: 2 MiB
    // at 0xE0000000 ends at 0xE01FFFFF.
    case WindowKind::Memory:
      hw.WriteConfig16(
          rb, bus, dev, fn, kMemoryBase,
          open ? static_cast<uint16_t>(base >> kMemoryWindowShift) : kDisabledMemoryBase);
      hw.WriteConfig16(rb, bus, dev, fn, kMemoryLimit,
                       open ? static_cast<uint16_t>(limit >> kMemoryWindowShift) : 0);
      break;
    case WindowKind::Prefetchable:
      hw.WriteConfig16(
          rb, bus, dev, fn, kPrefetchableMemoryBase,
          open ? static_cast<uint16_t>(base >> kMemoryWindowShift) : kDisabledMemoryBase);
      hw.WriteConfig16(rb, bus, dev, fn, kPrefetchableMemoryLimit,
                       open ? static_cast<uint16_t>(limit >> kMemoryWindowShift) : 0);
      // The upper halves are written for a closed window too, so no old high address stays behind
      // to open it again.
      hw.WriteConfig32(rb, bus, dev, fn, kPrefetchableBaseUpper32,
                       open ? static_cast<uint32_t>(base >> 32) : 0);
      hw.WriteConfig32(rb, bus, dev, fn, kPrefetchableLimitUpper32,
                       open ? static_cast<uint32_t>(limit >> 32) : 0);
      break;
    case WindowKind::Io:
      hw.WriteConfig8(rb, bus, dev, fn, kIoBase,
                      open ? static_cast<uint8_t>(base >> kIoWindowShift) : kDisabledIoBase);
      hw.WriteConfig8(rb, bus, dev, fn, kIoLimit,
                      open ? static_cast<uint8_t>(limit >> kIoWindowShift) : 0);
      break;
  }
}

void ProgramFunction(const BootNodeReport& node) {
  SimHardware& hw = Hardware();
  uint8_t rb = node.rootBridge, bus = node.bus, dev = node.device, fn = node.function;
  // Starts from nothing, so a function decodes a space only if something was assigned in it.
  uint16_t command = 0;
  for (const BarReport& bar : node.bars) {
    if (!bar.assigned) continue;
    uint16_t offset = BarOffset(bar.index);
    hw.WriteConfig32(rb, bus, dev, fn, offset, static_cast<uint32_t>(bar.base));
    if (bar.kind == BarKind::Memory64) {
      hw.WriteConfig32(rb, bus, dev, fn, static_cast<uint16_t>(offset + kBaseAddressBytes),
                       static_cast<uint32_t>(bar.base >> 32));
    }
    command |= bar.kind == BarKind::Io ? kCommandIoSpace : kCommandMemorySpace;
  }
  if (node.isBridge) {
    for (WindowKind kind : {WindowKind::Memory, WindowKind::Prefetchable, WindowKind::Io}) {
      WriteWindow(node, kind);
      const WindowReport& window = node.windows[static_cast<size_t>(kind)];
      if (window.assigned && window.size != 0) {
        command |= kind == WindowKind::Io ? kCommandIoSpace : kCommandMemorySpace;
      }
    }
    command |= kCommandBusMaster;  // a bridge forwards its children's requests
  }
  // Written last, so decoding is switched on only after the addresses and windows are in place.
  hw.WriteConfig16(rb, bus, dev, fn, kCommand, command);
}

}  // namespace

uint64_t AlignUp(uint64_t base, uint64_t align) {
  if (align <= 1) return base;
  // Adding align - 1 and clearing the low bits rounds up: 0x1234 aligned to 0x1000 becomes 0x2233,
  // then 0x2000. The mask works only for powers of two.
  uint64_t bumped = SaturatingAdd(base, align - 1);
  return bumped == kNoAddress ? kNoAddress : bumped & ~(align - 1);
}

WindowKind BarWindowKind(const BarReport& bar) {
  if (bar.kind == BarKind::Io) return WindowKind::Io;
  // A 64-bit BAR that is not prefetchable still goes to the plain memory window, whose base and
  // limit have no upper halves.
  return bar.prefetchable ? WindowKind::Prefetchable : WindowKind::Memory;
}

void SizeBarsBelow(BootNodeReport& node) {
  SizeBars(node);
  for (BootNodeReport& child : node.children) SizeBarsBelow(child);
}

void SizeWindowsBelow(BootNodeReport& node, bool withPadding) {
  // Children come first, because ItemsBelow reads their finished window sizes.
  for (BootNodeReport& child : node.children) SizeWindowsBelow(child, withPadding);
  if (!node.isBridge) return;
  bool supports64 = SupportsPrefetchable64(node);
  for (WindowKind kind : {WindowKind::Memory, WindowKind::Prefetchable, WindowKind::Io}) {
    std::vector<Item> items = ItemsBelow(node.children, kind);
    SortForPlacement(items);
    // Lays the items out from offset 0 to find the length. A 16 MiB and a 4 KiB BAR end at
    // 0x1001000, which rounds up to a 17 MiB window aligned to 16 MiB.
    uint64_t end = 0, align = Granularity(kind);
    bool all64 = true;
    for (const Item& item : items) {
      end = SaturatingAdd(AlignUp(end, item.align), item.size);
      // Aligning the window as strictly as its strictest item keeps the offsets measured here
      // valid at whatever base it later gets.
      align = std::max(align, item.align);
      // A window lies in one piece, so a single item that must stay below 4 GiB keeps the whole
      // window there.
      all64 = all64 && item.above4GCapable;
    }
    // The padding is the least the window holds: what is found below the
    // bridge at boot counts towards it. (The reserves of hot-plug ports
    // behind a switch are shares of their parent's reserve, so adding them
    // on top of it would count them twice.)
    Item padding;
    if (withPadding && PaddingItem(node, kind, &padding)) {
      // With 3 MiB found and 2 MiB reserved the window stays at 3 MiB; with 1 MiB found it grows
      // to 2 MiB.
      end = std::max(end, padding.size);
      align = std::max(align, padding.align);
      all64 = all64 && padding.above4GCapable;
    }
    WindowReport& window = node.windows[static_cast<size_t>(kind)];
    window = WindowReport{};
    window.size = end == 0 ? 0 : AlignUp(end, Granularity(kind));
    window.align = align;
    // At this stage the flag means the window may go above 4 GiB. AssignWindow later overwrites it
    // with where the window really went.
    window.above4G = kind == WindowKind::Prefetchable && supports64 && all64 && end != 0;
  }
}

// Without assign this is a dry run that changes no node and only measures. It checks no limit, so
// the caller must see to it that the returned end fits; an overflow comes back as the saturated
// address.
uint64_t PlaceBelow(BootNodeReport& bridge, WindowKind kind, uint64_t base, bool assign) {
  std::vector<Item> items = ItemsBelow(bridge.children, kind);
  SortForPlacement(items);
  bool above4G = bridge.windows[static_cast<size_t>(kind)].above4G;
  uint64_t cursor = base;
  for (const Item& item : items) {
    uint64_t start = AlignUp(cursor, item.align);
    if (assign) RecordPlace(item, kind, start, above4G);
    cursor = SaturatingAdd(start, item.size);
  }
  return cursor;
}

void AssignWindow(BootNodeReport& bridge, WindowKind kind, uint64_t base, bool above4G) {
  WindowReport& window = bridge.windows[static_cast<size_t>(kind)];
  window.assigned = true;
  window.base = base;
  // Must be set before PlaceBelow runs, which reads it from this window and hands it on to the
  // child windows.
  window.above4G = kind == WindowKind::Prefetchable && above4G;
  PlaceBelow(bridge, kind, base, true);
}

void ProgramBelow(const BootNodeReport& node) {
  ProgramFunction(node);
  for (const BootNodeReport& child : node.children) ProgramBelow(child);
}

// Sizes every device on a bus 0 before placing any, since they compete for the same apertures and
// are sorted together. The nodes are programmed only after placement has settled which windows are
// open.
void AllocateResources(const PlatformSpec& platform, BootReport& report) {
  for (uint8_t rb = 0; rb < report.rootBridges.size(); ++rb) {
    std::vector<BootNodeReport>& bus0 = report.rootBridges[rb];
    for (BootNodeReport& node : bus0) {
      SizeBarsBelow(node);
      SizeWindowsBelow(node, true);
    }
    RootBridgeAllocation(rb, platform.apertures[rb], bus0, report).Run();
    for (const BootNodeReport& node : bus0) ProgramBelow(node);
  }
}
