#include "sim/boot/hot_add.h"

#include <algorithm>
#include <limits>

#include "sim/boot/resource_allocator.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/pci_tree.h"

namespace {

// The BARs a description gives, for functions that no bus reaches.
std::vector<BarReport> DescribedBars(const PciNodeSpec& description) {
  std::vector<BarReport> bars;
  for (const BarSpec& bar : description.bars) {
    BarReport report;
    report.index = bar.index;
    report.kind = bar.kind;
    report.prefetchable = bar.prefetchable;
    report.size = bar.size;
    report.optional = bar.optional;
    bars.push_back(report);
  }
  return bars;
}

// Sizing finds the BARs; whether the device works without one only its
// description says.
void MarkOptionalBars(BootNodeReport& node, const PciNodeSpec& description) {
  for (BarReport& bar : node.bars) {
    for (const BarSpec& described : description.bars) {
      if (described.index == bar.index) bar.optional = described.optional;
    }
  }
}

class HotAdd {
 public:
  HotAdd(BootNodeReport& port) : port_(port) {}

  // Lays and numbers the device's functions on bus (when reached), and
  // returns them as report nodes.
  std::vector<BootNodeReport> Add(const std::vector<PciNodeSpec>& given, uint8_t bus,
                                  bool reached) {
    if (reached) LayPciBus(port_.rootBridge, bus, given);
    std::vector<BootNodeReport> nodes;
    for (const PciNodeSpec& description : given) {
      BootNodeReport node;
      node.kind = description.kind;
      node.name = description.name;
      node.rootBridge = port_.rootBridge;
      node.bus = bus;
      node.device = description.device;
      node.function = description.function;
      node.isBridge = IsBridgeKind(description.kind);
      node.plugged = true;
      if (reached) {
        SizeBarsBelow(node);
        MarkOptionalBars(node, description);
      } else {
        node.bars = DescribedBars(description);
      }
      if (node.isBridge) NumberBridge(node, description, reached);
      nodes.push_back(std::move(node));
    }
    return nodes;
  }

 private:
  // Numbers depth first: a bridge takes its number, then everything below it, before its next
  // sibling. With a port range of 5 to 8 and nextBus_ at 6, a bridge with one bridge below gets
  // secondary bus 6, the inner one 7, and the outer subordinate bus closes at 7.
  void NumberBridge(BootNodeReport& node, const PciNodeSpec& description, bool reached) {
    // nextBus_ is an int so that it can reach 256 when the range ends at 255; the comparison then
    // fails instead of wrapping round to bus 0.
    bool numbered = reached && nextBus_ <= port_.subordinateBus;
    uint8_t secondary = numbered ? static_cast<uint8_t>(nextBus_++) : 0;
    if (numbered) {
      SimHardware& hw = Hardware();
      hw.WriteConfig8(node.rootBridge, node.bus, node.device, node.function, pci::kPrimaryBus,
                      node.bus);
      hw.WriteConfig8(node.rootBridge, node.bus, node.device, node.function, pci::kSecondaryBus,
                      secondary);
      // Held open to the end of the port's range while the buses below are numbered, since a
      // bridge passes on configuration accesses only for buses in its range.
      hw.WriteConfig8(node.rootBridge, node.bus, node.device, node.function, pci::kSubordinateBus,
                      port_.subordinateBus);
    }
    node.children = Add(description.children, secondary, numbered);
    if (numbered) {
      uint8_t subordinate = static_cast<uint8_t>(std::max<int>(secondary, nextBus_ - 1));
      Hardware().WriteConfig8(node.rootBridge, node.bus, node.device, node.function,
                              pci::kSubordinateBus, subordinate);
      node.secondaryBus = secondary;
      node.subordinateBus = subordinate;
    }
  }

  BootNodeReport& port_;

 public:
  // Next free bus number, shared by the whole recursion; the caller has to set it before the first
  // Add.
  int nextBus_ = 0;
};

constexpr uint64_t kNoPlace = std::numeric_limits<uint64_t>::max();

// One thing of the device to place in a window of the port: a BAR of a
// function on the bus below the port, or the window of a bridge of the
// device, which holds everything of its kind below that bridge.
struct PlugItem {
  uint64_t size = 0;
  uint64_t align = 1;
  bool optional = false;
  bool below4G = false;                  // prefetchable: must lie below 4 GiB
  WindowKind kind = WindowKind::Memory;  // the kind the item itself is
  BootNodeReport* node = nullptr;
  int bar = -1;  // index into node->bars, or -1 for node's window
  uint64_t at = kNoPlace;
};

// Whether anything in a bridge's window of kind is required: the window is
// sized for all it holds, so it can be left out only as a whole, when every
// BAR in it is optional.
bool AnyRequiredBelow(const BootNodeReport& bridge, WindowKind kind) {
  for (const BootNodeReport& child : bridge.children) {
    for (const BarReport& bar : child.bars) {
      if (BarWindowKind(bar) == kind && !bar.optional) return true;
    }
    if (AnyRequiredBelow(child, kind)) return true;
  }
  return false;
}

std::vector<PlugItem> ItemsOfKind(std::vector<BootNodeReport>& children, WindowKind kind) {
  std::vector<PlugItem> items;
  for (BootNodeReport& child : children) {
    for (size_t i = 0; i < child.bars.size(); ++i) {
      const BarReport& bar = child.bars[i];
      if (BarWindowKind(bar) != kind) continue;
      items.push_back({bar.size, bar.size, bar.optional, bar.kind != BarKind::Memory64, kind,
                       &child, static_cast<int>(i)});
    }
    const WindowReport& window = child.windows[static_cast<size_t>(kind)];
    if (child.isBridge && window.size != 0) {
      items.push_back({window.size, window.align, !AnyRequiredBelow(child, kind), !window.above4G,
                       kind, &child, -1});
    }
  }
  return items;
}

// Required items first, then optional ones; each group largest alignment
// first, equal alignments in the order of the bus scan.
void OrderForPlacement(std::vector<PlugItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const PlugItem& a, const PlugItem& b) {
    if (a.optional != b.optional) return !a.optional;
    return a.align > b.align;
  });
}

bool Overlaps(const std::vector<PlugItem>& items, size_t upTo, uint64_t start, uint64_t size) {
  for (size_t i = 0; i < upTo; ++i) {
    const PlugItem& other = items[i];
    if (other.at == kNoPlace) continue;
    if (start < other.at + other.size && other.at < start + size) return true;
  }
  return false;
}

// The lowest address in [base, end) that satisfies the item's alignment and
// overlaps nothing placed before it, or kNoPlace: it is the window's base or
// the end of an item already placed, rounded up to the alignment.
uint64_t FirstFit(const std::vector<PlugItem>& items, size_t index, uint64_t base, uint64_t end) {
  const PlugItem& item = items[index];
  uint64_t best = kNoPlace;
  auto consider = [&](uint64_t from) {
    uint64_t start = AlignUp(from, item.align);
    if (start == kNoPlace || start < from || item.size > end || start > end - item.size) return;
    if (start < best && !Overlaps(items, index, start, item.size)) best = start;
  };
  consider(base);
  for (size_t i = 0; i < index; ++i) {
    if (items[i].at != kNoPlace) consider(items[i].at + items[i].size);
  }
  return best;
}

// Places the ordered items first-fit in [base, end); true when every
// required one found a place.
bool PlaceFirstFit(std::vector<PlugItem>& items, uint64_t base, uint64_t end) {
  bool required = true;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].at = FirstFit(items, i, base, end);
    if (items[i].at == kNoPlace && !items[i].optional) required = false;
  }
  return required;
}

uint64_t EndOfPlaced(const std::vector<PlugItem>& items, uint64_t base) {
  uint64_t end = base;
  for (const PlugItem& item : items) {
    if (item.at != kNoPlace) end = std::max(end, item.at + item.size);
  }
  return end;
}

std::vector<PlugItem> RequiredOf(const std::vector<PlugItem>& items) {
  std::vector<PlugItem> required;
  for (const PlugItem& item : items) {
    if (!item.optional) required.push_back(item);
  }
  return required;
}

// How much the items take packed from an address aligned for all of them.
uint64_t PackedNeed(std::vector<PlugItem> items) {
  PlaceFirstFit(items, 0, kNoPlace);
  return EndOfPlaced(items, 0);
}

// The smallest growth of [base, end) with which every required item finds
// a place.
uint64_t SmallestGrowth(const std::vector<PlugItem>& items, uint64_t base, uint64_t end) {
  std::vector<PlugItem> required = RequiredOf(items);
  std::vector<PlugItem> unbounded = required;
  PlaceFirstFit(unbounded, base, kNoPlace);
  uint64_t low = 0, high = EndOfPlaced(unbounded, base) - end;  // high is enough
  while (low < high) {
    uint64_t mid = low + (high - low) / 2;
    std::vector<PlugItem> trial = required;
    if (PlaceFirstFit(trial, base, end + mid)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return high;
}

uint64_t OptionalLeft(const std::vector<PlugItem>& items, WindowKind kind) {
  uint64_t left = 0;
  for (const PlugItem& item : items) {
    if (item.optional && item.at == kNoPlace && item.kind == kind) left += item.size;
  }
  return left;
}

ResourceVerdict BusVerdict(const BootNodeReport& port, const std::vector<PciNodeSpec>& given) {
  ResourceVerdict verdict;
  verdict.need = 1 + CountBridgesOf(given);
  bool numbered = port.secondaryBus != 0;
  // Both ends count: secondary bus 5 and subordinate bus 8 reserve four buses, enough for a device
  // with three bridges. Secondary bus 0 marks a port without a number, which reserves none.
  verdict.reserve = numbered ? uint64_t{port.subordinateBus} - port.secondaryBus + 1 : 0;
  verdict.fits = verdict.need <= verdict.reserve;
  if (!verdict.fits) verdict.missesBy = verdict.need - verdict.reserve;
  return verdict;
}

// The free bytes of the aperture a window of the port lies in.
uint64_t ApertureFree(const BootReport& report, const BootNodeReport& port, WindowKind kind) {
  const WindowReport& window = port.windows[static_cast<size_t>(kind)];
  ApertureKind aperture = kind == WindowKind::Io ? ApertureKind::Io
                          : window.above4G       ? ApertureKind::Memory64
                                                 : ApertureKind::Memory32;
  const ApertureUse& use = report.apertures[port.rootBridge][static_cast<size_t>(aperture)];
  if (use.range.IsEmpty()) return 0;
  uint64_t size = use.range.limit - use.range.base + 1;
  return size > use.used ? size - use.used : 0;
}

// Places the items in the port's window of kind and says whether the
// required ones fit; the places stay in the items.
ResourceVerdict WindowVerdict(const BootReport& report, const BootNodeReport& port, WindowKind kind,
                              std::vector<PlugItem>& items) {
  ResourceVerdict verdict;
  const WindowReport& window = port.windows[static_cast<size_t>(kind)];
  OrderForPlacement(items);
  verdict.need = PackedNeed(items);
  verdict.reserve = window.assigned ? window.size : 0;
  std::vector<PlugItem> required = RequiredOf(items);
  verdict.optional = verdict.need != 0 && required.empty();
  if (verdict.need == 0) return verdict;
  verdict.atRootPort = port.bus == 0;
  verdict.apertureFree = ApertureFree(report, port, kind);
  if (verdict.reserve == 0) {
    verdict.fits = required.empty();
    verdict.missesBy = PackedNeed(required);
    verdict.optionalLeft = verdict.fits ? verdict.need : 0;
    for (PlugItem& item : items) item.at = kNoPlace;
    return verdict;
  }
  uint64_t windowEnd = window.base + window.size;
  verdict.fits = PlaceFirstFit(items, window.base, windowEnd);
  if (!verdict.fits) {
    verdict.missesBy = SmallestGrowth(items, window.base, windowEnd);
    uint64_t requiredNeed = PackedNeed(required);
    uint64_t packedMiss = requiredNeed > verdict.reserve ? requiredNeed - verdict.reserve : 0;
    verdict.baseMisaligned = verdict.missesBy > packedMiss;
  }
  return verdict;
}

// Records the places of the items that were placed.
void AssignPlaced(const std::vector<PlugItem>& items) {
  for (const PlugItem& item : items) {
    if (item.at == kNoPlace) continue;
    if (item.bar >= 0) {
      BarReport& bar = item.node->bars[static_cast<size_t>(item.bar)];
      bar.assigned = true;
      bar.base = item.at;
    } else {
      AssignWindow(*item.node, item.kind, item.at, false);
    }
  }
}

// Whether a prefetchable item goes to the port's memory window, as
// operating systems place it: the port has no prefetchable window, or the
// window lies above 4 GiB and the item must lie below.
bool FallsBackToMemory(const BootNodeReport& port, const PlugItem& item) {
  const WindowReport& window = port.windows[static_cast<size_t>(WindowKind::Prefetchable)];
  if (!window.assigned || window.size == 0) return true;
  return window.above4G && item.below4G;
}

// The verdicts of the three windows, with the items placed where they fit.
void PlaceDevice(const BootReport& report, const BootNodeReport& port,
                 std::vector<BootNodeReport>& children, PlugReport& verdicts) {
  std::vector<PlugItem> memory = ItemsOfKind(children, WindowKind::Memory);
  std::vector<PlugItem> prefetchable, moved;
  for (const PlugItem& item : ItemsOfKind(children, WindowKind::Prefetchable)) {
    (FallsBackToMemory(port, item) ? moved : prefetchable).push_back(item);
  }
  std::vector<PlugItem> io = ItemsOfKind(children, WindowKind::Io);
  memory.insert(memory.end(), moved.begin(), moved.end());

  ResourceVerdict memoryVerdict = WindowVerdict(report, port, WindowKind::Memory, memory);
  ResourceVerdict pmemVerdict = WindowVerdict(report, port, WindowKind::Prefetchable, prefetchable);
  ResourceVerdict ioVerdict = WindowVerdict(report, port, WindowKind::Io, io);
  bool ownPrefetchableFits = pmemVerdict.fits;
  if (!moved.empty()) {
    std::vector<PlugItem> all = prefetchable;
    all.insert(all.end(), moved.begin(), moved.end());
    OrderForPlacement(all);
    pmemVerdict.need = PackedNeed(all);
    pmemVerdict.optional = RequiredOf(all).empty();
    pmemVerdict.inMemoryWindow = true;
    memoryVerdict.fromPrefetchable = PackedNeed(moved);
    if (ownPrefetchableFits) {
      pmemVerdict.fits = memoryVerdict.fits;
      pmemVerdict.missesBy = memoryVerdict.missesBy;
      pmemVerdict.atRootPort = memoryVerdict.atRootPort;
      pmemVerdict.apertureFree = memoryVerdict.apertureFree;
    }
  }
  if (memoryVerdict.fits) {
    memoryVerdict.optionalLeft = OptionalLeft(memory, WindowKind::Memory);
    AssignPlaced(memory);
  }
  if (pmemVerdict.fits) {
    pmemVerdict.optionalLeft = OptionalLeft(prefetchable, WindowKind::Prefetchable) +
                               OptionalLeft(memory, WindowKind::Prefetchable);
  }
  if (ownPrefetchableFits) AssignPlaced(prefetchable);
  if (ioVerdict.fits) {
    ioVerdict.optionalLeft = OptionalLeft(io, WindowKind::Io);
    AssignPlaced(io);
  }
  verdicts.resources[static_cast<size_t>(PlugResource::Memory)] = memoryVerdict;
  verdicts.resources[static_cast<size_t>(PlugResource::Prefetchable)] = pmemVerdict;
  verdicts.resources[static_cast<size_t>(PlugResource::Io)] = ioVerdict;
}

}  // namespace

size_t CountBridgesOf(const std::vector<PciNodeSpec>& nodes) {
  size_t count = 0;
  for (const PciNodeSpec& node : nodes) {
    if (IsBridgeKind(node.kind)) ++count;
    count += CountBridgesOf(node.children);
  }
  return count;
}

void HotAddDevice(BootReport& report, const PlugRequest& plug) {
  BootNodeReport& port = *plug.port;
  PlugReport verdicts;
  verdicts.rootBridge = port.rootBridge;
  verdicts.bus = port.bus;
  verdicts.device = port.device;
  verdicts.function = port.function;
  verdicts.portName = port.name;
  verdicts.deviceName = plug.deviceName;
  verdicts.resources[static_cast<size_t>(PlugResource::Buses)] = BusVerdict(port, plug.functions);

  HotAdd hotAdd(port);
  hotAdd.nextBus_ = port.secondaryBus + 1;
  bool reached = port.secondaryBus != 0;
  // The device as the port's children, windows sized without padding: an
  // operating system asks for none.
  std::vector<BootNodeReport> children = hotAdd.Add(plug.functions, port.secondaryBus, reached);
  for (BootNodeReport& child : children) SizeWindowsBelow(child, false);
  PlaceDevice(report, port, children, verdicts);
  for (BootNodeReport& child : children) {
    if (reached) ProgramBelow(child);
    port.children.push_back(std::move(child));
  }
  report.plugs.push_back(std::move(verdicts));
}
