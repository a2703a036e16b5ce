/*
 * Plugs a device below a port of an already booted report and works out, per resource, whether the
 * port's reserve covers it. The request becomes report nodes whose bridges take bus numbers from
 * the port's range. They hang below a scratch copy of the port, where each window kind is tried
 * without recording and placed only when the whole kind fits. Last, the nodes move under the real
 * port, whose own windows and bus range are only read, and the verdicts join the report's plug
 * list.
 */
#include "sim/boot/hot_add.h"

#include <algorithm>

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
    bars.push_back(report);
  }
  return bars;
}

class HotAdd {
 public:
  HotAdd(BootNodeReport& port) : port_(port) {}

  // Lays and numbers the device's functions on bus (when reached), and
  // returns them as report nodes.
  std::vector<BootNodeReport> Add(const std::vector<PciNodeSpec>& given, uint8_t bus,
                                  bool reached) {
    // The functions must exist in configuration space before SizeBarsBelow probes their registers.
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

bool AnyRequired(const std::vector<PciNodeSpec>& given, WindowKind kind) {
  for (const PciNodeSpec& description : given) {
    for (const BarSpec& bar : description.bars) {
      BarReport shape;
      shape.kind = bar.kind;
      shape.prefetchable = bar.prefetchable;
      if (BarWindowKind(shape) == kind && !bar.optional) return true;
    }
    if (AnyRequired(description.children, kind)) return true;
  }
  return false;
}

// Looks at one level only: a bridge's prefetchable window already has above4G false when something
// below it can't go high, so SizeWindowsBelow has to run first.
bool NeedsLowAddresses(const std::vector<BootNodeReport>& nodes) {
  for (const BootNodeReport& node : nodes) {
    for (const BarReport& bar : node.bars) {
      if (BarWindowKind(bar) == WindowKind::Prefetchable && bar.kind != BarKind::Memory64) {
        return true;
      }
    }
    if (node.isBridge && node.windows[static_cast<size_t>(WindowKind::Prefetchable)].size != 0 &&
        !node.windows[static_cast<size_t>(WindowKind::Prefetchable)].above4G) {
      return true;
    }
  }
  return false;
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

// Places the device's items of one kind in the port's window: the need from
// an aligned base, then at the window's own base.
ResourceVerdict WindowVerdict(BootNodeReport& scratchPort, const BootNodeReport& port,
                              WindowKind kind, bool required) {
  ResourceVerdict verdict;
  const WindowReport& window = port.windows[static_cast<size_t>(kind)];
  // Address 0 suits every alignment, so the end of this trial run is the size needed, inner gaps
  // included.
  verdict.need = PlaceBelow(scratchPort, kind, 0, false);
  verdict.reserve = window.assigned ? window.size : 0;
  verdict.optional = verdict.need != 0 && !required;
  if (verdict.need == 0) return verdict;
  if (verdict.reserve == 0) {
    verdict.fits = false;
    verdict.missesBy = verdict.need;
    return verdict;
  }
  if (kind == WindowKind::Prefetchable && window.above4G &&
      NeedsLowAddresses(scratchPort.children)) {
    verdict.fits = false;
    verdict.missesBy = verdict.need;
    verdict.note = "the window lies above 4 GiB and the device has 32-bit prefetchable memory";
    return verdict;
  }
  // Take BARs of 2 MiB and 1 MiB, which need 3 MiB, and a 3 MiB window based at 1 MiB. The larger
  // BAR moves up to 2 MiB, the smaller ends at 5 MiB, and the window ends at 4 MiB, so the device
  // misses by 1 MiB although the need equals the reserve.
  uint64_t end = PlaceBelow(scratchPort, kind, window.base, false);
  uint64_t windowEnd = window.base + window.size;
  verdict.fits = end <= windowEnd;
  if (!verdict.fits) {
    verdict.missesBy = end - windowEnd;
    // From a base aligned for the largest BAR the device would end need -
    // reserve past the window; any more is the alignment's gap at the base.
    bool pastTheNeed =
        verdict.need <= verdict.reserve || verdict.missesBy != verdict.need - verdict.reserve;
    if (pastTheNeed) verdict.note = "the window's base is not aligned enough for the largest BAR";
  }
  return verdict;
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
  BootNodeReport scratch = port;
  scratch.children = hotAdd.Add(plug.functions, port.secondaryBus, reached);
  // Run on the children, not on scratch itself, whose windows must stay those of the port.
  for (BootNodeReport& child : scratch.children) SizeWindowsBelow(child, false);

  constexpr PlugResource kByWindow[kWindowKinds] = {PlugResource::Memory,
                                                    PlugResource::Prefetchable, PlugResource::Io};
  for (size_t k = 0; k < kWindowKinds; ++k) {
    WindowKind kind = static_cast<WindowKind>(k);
    ResourceVerdict verdict = WindowVerdict(scratch, port, kind, AnyRequired(plug.functions, kind));
    // Recording waits for the trial run, because PlaceBelow checks no window end itself.
    if (verdict.fits && verdict.need != 0) PlaceBelow(scratch, kind, port.windows[k].base, true);
    verdicts.resources[static_cast<size_t>(kByWindow[k])] = verdict;
  }
  for (BootNodeReport& child : scratch.children) {
    if (reached) ProgramBelow(child);
    // The move empties child, so programming has to come first.
    port.children.push_back(std::move(child));
  }
  report.plugs.push_back(std::move(verdicts));
}
