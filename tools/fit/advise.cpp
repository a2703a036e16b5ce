#include "tools/fit/advise.h"

#include <algorithm>
#include <functional>
#include <regex>

#include "handoff/root_ports.h"
#include "include/platform_layouts.h"
#include "padding/port_controller.h"
#include "sim/platform/platform_firmware.h"
#include "sim/platform/setup_variables.h"
#include "sim/text/function_label.h"
#include "tools/fit/plug_report.h"
#include "tools/fit/resource_report.h"
#include "tools/platform/platform_file_schema.h"
#include "tools/text/shown_text.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kMaxAlignBits = 31;  // the descriptor's mask covers 2^0 to 2^31
constexpr uint64_t kIoStepKb = 4;       // an I/O window's granularity
constexpr int kMaxRounds = 6;
// The driver's counts (platform_layouts.h) of the fields advise may set.
constexpr size_t kPchPortFields = kPchSetupPortCount;
constexpr size_t kSaPortFields = kSaSetupPortCount;
constexpr size_t kIntegratedPorts = kIntegratedRootPortCount;
constexpr size_t kHandOffControllers = kHandOffEntryCount;

// One searched amount: a field of the platform and the resource it sets.
struct AmountRef {
  std::string key;
  PlugResource resource = PlugResource::Buses;
  uint64_t max = 0;
  uint64_t step = 1;
  std::function<uint64_t(const PlatformSpec&)> get;
  std::function<void(PlatformSpec&, uint64_t)> set;
};

template <typename T>
AmountRef Ref(std::string key, PlugResource resource, uint64_t max, uint64_t step,
              std::function<T&(PlatformSpec&)> field) {
  AmountRef ref;
  ref.key = std::move(key);
  ref.resource = resource;
  ref.max = max;
  ref.step = step;
  ref.get = [field](const PlatformSpec& p) {
    return static_cast<uint64_t>(field(const_cast<PlatformSpec&>(p)));
  };
  ref.set = [field](PlatformSpec& p, uint64_t v) { field(p) = static_cast<T>(v); };
  return ref;
}

PaddingRecordSpec& Record(PlatformSpec& p, bool integrated, size_t index) {
  return integrated ? p.integratedPadding.records[index] : p.controllerPadding.records[index];
}

// The amount a platform-file key names, when it is one advise searches.
bool AmountByKey(const std::string& key, AmountRef* ref) {
  static const std::regex kSetup(
      "variables\\.(PchSetup|SaSetup)\\.(portBusCount|portMemSizeMb|portIoSizeKb)\\[(\\d+)\\]");
  static const std::regex kRecord(
      "protocols\\.(integratedPadding|controllerPadding)\\.records\\[(\\d)\\]\\."
      "(busCount|memSizeMb|memAlignBits|pmemSizeMb|pmemAlignBits)");
  std::smatch m;
  if (std::regex_match(key, m, kSetup)) {
    bool pch = m[1] == "PchSetup";
    size_t i = std::stoul(m[3].str());
    if (i >= (pch ? kPchPortFields : kSaPortFields)) return false;
    if (m[2] == "portBusCount") {
      *ref = Ref<uint8_t>(key, PlugResource::Buses, 0xFF, 1, [pch, i](PlatformSpec& p) -> uint8_t& {
        return pch ? p.pchSetup.portBusCount[i] : p.saSetup.portBusCount[i];
      });
    } else if (m[2] == "portMemSizeMb") {
      *ref = Ref<uint16_t>(key, PlugResource::Memory, 0xFFFF, 1,
                           [pch, i](PlatformSpec& p) -> uint16_t& {
                             return pch ? p.pchSetup.portMemSizeMb[i] : p.saSetup.portMemSizeMb[i];
                           });
    } else {
      *ref = Ref<uint8_t>(key, PlugResource::Io, 0xFF, kIoStepKb,
                          [pch, i](PlatformSpec& p) -> uint8_t& {
                            return pch ? p.pchSetup.portIoSizeKb[i] : p.saSetup.portIoSizeKb[i];
                          });
    }
    return true;
  }
  if (!std::regex_match(key, m, kRecord)) return false;
  bool integrated = m[1] == "integratedPadding";
  size_t i = std::stoul(m[2].str());
  if (i >= (integrated ? kIntegratedPorts : kHandOffControllers)) return false;
  std::string field = m[3];
  if (field == "busCount") {
    *ref = Ref<uint8_t>(
        key, PlugResource::Buses, 0xFF, 1,
        [integrated, i](PlatformSpec& p) -> uint8_t& { return Record(p, integrated, i).busCount; });
  } else if (field == "memSizeMb" || field == "pmemSizeMb") {
    bool pmem = field == "pmemSizeMb";
    *ref = Ref<uint16_t>(key, pmem ? PlugResource::Prefetchable : PlugResource::Memory, 0xFFFF, 1,
                         [integrated, i, pmem](PlatformSpec& p) -> uint16_t& {
                           PaddingRecordSpec& r = Record(p, integrated, i);
                           return pmem ? r.pmemSizeMb : r.memSizeMb;
                         });
  } else {
    bool pmem = field == "pmemAlignBits";
    *ref = Ref<uint8_t>(key, pmem ? PlugResource::Prefetchable : PlugResource::Memory,
                        kMaxAlignBits, 1, [integrated, i, pmem](PlatformSpec& p) -> uint8_t& {
                          PaddingRecordSpec& r = Record(p, integrated, i);
                          return pmem ? r.pmemAlignBits : r.memAlignBits;
                        });
  }
  return true;
}

const BootNodeReport* FindNode(const std::vector<BootNodeReport>& nodes, uint8_t rb, uint8_t bus,
                               uint8_t device, uint8_t function) {
  for (const BootNodeReport& node : nodes) {
    if (node.rootBridge == rb && node.bus == bus && node.device == device &&
        node.function == function) {
      return &node;
    }
    if (const BootNodeReport* found = FindNode(node.children, rb, bus, device, function)) {
      return found;
    }
  }
  return nullptr;
}

bool Contains(const BootNodeReport& node, uint8_t bus, uint8_t device, uint8_t function) {
  if (node.bus == bus && node.device == device && node.function == function) return true;
  return std::any_of(node.children.begin(), node.children.end(),
                     [&](const BootNodeReport& c) { return Contains(c, bus, device, function); });
}

uint8_t AlignBits(uint64_t mask) {
  uint8_t bits = 0;
  while (bits < 63 && (uint64_t{1} << bits) - 1 < mask) ++bits;
  return bits;
}

// The plugs below one root port, and where its amounts come from.
struct RootPortGroup {
  uint8_t rootBridge = 0, device = 0, function = 0;
  std::string label;
  std::vector<size_t> plugs;      // indices into the report's plugs
  std::vector<std::string> keys;  // the amounts searched
};

class Adviser {
 public:
  Adviser(const std::vector<PlugArgument>& plugs, Advice* advice)
      : plugs_(plugs), advice_(*advice) {}

  bool Run(const PlatformSpec& platform, std::string* error) {
    platform_ = platform;
    BootReport base = BootPlatform(platform_, {});
    if (!base.error.empty()) {
      *error = "the boot could not run: " + base.error;
      return false;
    }
    if (!ResolvePlugPorts(plugs_, base, error)) return false;
    if (!BootWithPlugs(platform_, plugs_, &base, error)) return false;
    for (size_t i = 0; i < base.plugs.size(); ++i) AddToGroup(base, i);
    for (RootPortGroup& group : groups_) Prepare(group, base);
    Search();
    if (hopeless_) {
      // The values searched were only the smallest that keep the rest as it
      // is; changing them makes nothing fit that did not.
      platform_ = platform;
      advice_.changes.clear();
    }
    advice_.advised = platform_;
    BootWithPlugs(platform_, plugs_, &advice_.check, error);
    advice_.fits = advice_.reasons.empty();
    for (const PlugReport& plug : advice_.check.plugs) advice_.fits = advice_.fits && plug.Fits();
    return true;
  }

 private:
  void AddToGroup(const BootReport& base, size_t plugIndex) {
    const PlugReport& plug = base.plugs[plugIndex];
    for (const BootNodeReport& root : base.rootBridges[plug.rootBridge]) {
      if (!root.isBridge || !Contains(root, plug.bus, plug.device, plug.function)) continue;
      for (RootPortGroup& group : groups_) {
        if (group.rootBridge == root.rootBridge && group.device == root.device &&
            group.function == root.function) {
          group.plugs.push_back(plugIndex);
          return;
        }
      }
      RootPortGroup group;
      group.rootBridge = root.rootBridge;
      group.device = root.device;
      group.function = root.function;
      group.label = PortText(root.rootBridge, 0, root.device, root.function) +
                    (root.name.empty() ? "" : " " + QuotedText(root.name));
      group.plugs.push_back(plugIndex);
      groups_.push_back(group);
      return;
    }
  }

  // What the group's devices need, summed over its plugs.
  bool Needs(const BootReport& base, const RootPortGroup& group, PlugResource resource,
             bool requiredOnly) const {
    for (size_t i : group.plugs) {
      const ResourceVerdict& verdict = base.plugs[i].resources[static_cast<size_t>(resource)];
      if (verdict.need != 0 && (!requiredOnly || !verdict.optional)) return true;
    }
    return false;
  }

  const PciNodeSpec* RootSpec(const RootPortGroup& group) const {
    for (const PciNodeSpec& node : platform_.rootBridges[group.rootBridge]) {
      if (node.device == group.device && node.function == group.function) return &node;
    }
    return nullptr;
  }

  void Change(const std::string& key, uint64_t before, uint64_t after) {
    if (before == after) return;
    for (FieldChange& change : advice_.changes) {
      if (change.key == key) {
        change.after = after;
        return;
      }
    }
    advice_.changes.push_back({key, before, after});
  }

  template <typename T>
  void Switch(const std::string& key, T& field, uint64_t value) {
    Change(key, field, value);
    field = static_cast<T>(value);
  }

  void Prepare(RootPortGroup& group, const BootReport& base) {
    const BootNodeReport* root = FindNode(base.rootBridges[group.rootBridge], group.rootBridge, 0,
                                          group.device, group.function);
    bool needsPrefetchable = Needs(base, group, PlugResource::Prefetchable, true);
    bool needsIo = Needs(base, group, PlugResource::Io, true);
    std::string prefix;
    bool overridden = false;
    uint8_t kind = RootPortKindOf(group.device);
    if (kind == IntegratedPort) {
      size_t j = IntegratedIndex(group.function);
      prefix = "protocols.integratedPadding.records[" + std::to_string(j) + "].";
      UseIntegratedOverride(j);
      overridden = true;
    } else if (kind == SaPort || kind == PchPort) {
      bool pch = kind == PchPort;
      size_t index = group.function;
      if (pch) {
        const PciNodeSpec* rootPort = RootSpec(group);
        index = rootPort != nullptr && rootPort->portNumber != 0 ? rootPort->portNumber - 1u
                                                                 : kPchPortFields;
      }
      if (index >= (pch ? kPchPortFields : kSaPortFields)) {
        NoSetting(group.label + ": no setup field holds this port's amounts");
        return;
      }
      int controller = ControllerEntry(kind, index);
      overridden = controller >= 0 && ControllerOverrideOn(static_cast<size_t>(controller));
      if (needsPrefetchable && !overridden) {
        controller = UseControllerOverride(kind, index, controller);
        if (controller < 0) {
          NoSetting(group.label +
                    ": prefetchable memory comes only from an override, and both hand-off "
                    "controller entries are taken");
          return;
        }
        overridden = true;
      }
      if (overridden) {
        prefix = "protocols.controllerPadding.records[" + std::to_string(controller) + "].";
      } else {
        std::string variable = pch ? "variables.PchSetup." : "variables.SaSetup.";
        std::string at = "[" + std::to_string(index) + "]";
        group.keys = {variable + "portBusCount" + at, variable + "portMemSizeMb" + at};
        if (needsIo) group.keys.push_back(variable + "portIoSizeKb" + at);
        return;
      }
    } else {
      NoSetting(group.label + ": no setup field or override sets its padding");
      return;
    }
    if (overridden) {
      StartRecordFromReserve(prefix, root);
      StartAlignmentFromNeed(prefix + "memAlignBits", base, group, PlugResource::Memory);
      if (needsPrefetchable) {
        StartAlignmentFromNeed(prefix + "pmemAlignBits", base, group, PlugResource::Prefetchable);
      }
      if (needsIo) {
        NoSetting(group.label + ": I/O: its padding comes from an override, which reserves no I/O");
      }
      group.keys = {prefix + "busCount", prefix + "memAlignBits", prefix + "memSizeMb"};
      if (needsPrefetchable) {
        group.keys.push_back(prefix + "pmemAlignBits");
        group.keys.push_back(prefix + "pmemSizeMb");
      }
    }
  }

  // A record switched on now starts from what the port holds at present.
  void StartRecordFromReserve(const std::string& prefix, const BootNodeReport* root) {
    if (root == nullptr || !root->hotPlugController || root->reserve.status != 0) return;
    const ReserveReport& r = root->reserve;
    const std::pair<const char*, uint64_t> starts[] = {
        {"busCount", std::min<uint64_t>(r.busNumbers, 0xFF)},
        {"memSizeMb", std::min<uint64_t>(r.memBytes / kMiB, 0xFFFF)},
        {"memAlignBits", AlignBits(r.memAlignMask)},
        {"pmemSizeMb", std::min<uint64_t>(r.pmemBytes / kMiB, 0xFFFF)},
        {"pmemAlignBits", AlignBits(r.pmemAlignMask)}};
    for (const auto& [field, value] : starts) {
      AmountRef ref;
      if (!AmountByKey(prefix + field, &ref)) continue;
      uint64_t before = ref.get(platform_);
      if (before == value) continue;
      Change(ref.key, before, value);
      ref.set(platform_, value);
    }
  }

  // An alignment field starts at the alignment of the largest BAR that the
  // devices put in that window, so that their first window lands aligned.
  void StartAlignmentFromNeed(const std::string& key, const BootReport& base,
                              const RootPortGroup& group, PlugResource resource) {
    uint64_t largest = 0;
    for (size_t i : group.plugs) {
      for (const BootNodeReport& node : PluggedNodes(base, base.plugs[i])) {
        largest = std::max(largest, LargestBar(node, resource));
      }
    }
    AmountRef ref;
    if (largest == 0 || !AmountByKey(key, &ref)) return;
    uint64_t bits = std::min<uint64_t>(AlignBits(largest - 1), kMaxAlignBits);
    uint64_t before = ref.get(platform_);
    if (bits <= before) return;
    Change(key, before, bits);
    ref.set(platform_, bits);
  }

  static std::vector<BootNodeReport> PluggedNodes(const BootReport& report,
                                                  const PlugReport& plug) {
    const BootNodeReport* port = FindNode(report.rootBridges[plug.rootBridge], plug.rootBridge,
                                          plug.bus, plug.device, plug.function);
    std::vector<BootNodeReport> nodes;
    if (port == nullptr) return nodes;
    for (const BootNodeReport& child : port->children) {
      if (child.plugged) nodes.push_back(child);
    }
    return nodes;
  }

  static uint64_t LargestBar(const BootNodeReport& node, PlugResource resource) {
    uint64_t largest = 0;
    for (const BarReport& bar : node.bars) {
      bool prefetchable = bar.kind != BarKind::Io && bar.prefetchable;
      bool memory = bar.kind != BarKind::Io && !bar.prefetchable;
      if ((resource == PlugResource::Prefetchable && prefetchable) ||
          (resource == PlugResource::Memory && memory)) {
        largest = std::max(largest, bar.size);
      }
    }
    for (const BootNodeReport& child : node.children) {
      largest = std::max(largest, LargestBar(child, resource));
    }
    return largest;
  }

  size_t IntegratedIndex(uint8_t function) const {
    const IntegratedPortConfigHobSpec& hob = platform_.integratedPortConfigHob;
    if (hob.present && hob.valid) {
      for (size_t j = 0; j < kIntegratedPorts; ++j) {
        if (hob.function[j] == function && hob.enable[j] != 0) return j;
      }
    }
    return function < kIntegratedPorts ? function : 0;
  }

  void UseSetupForOverrides() {
    SetupSpec& setup = platform_.setup;
    if (!setup.present) Switch("variables.Setup.present", setup.present, 1);
    Switch("variables.Setup.paddingOverrideMaster", setup.paddingOverrideMaster, 1);
  }

  void UseIntegratedOverride(size_t j) {
    UseSetupForOverrides();
    SetupSpec& setup = platform_.setup;
    Switch("variables.Setup.integratedOverrideEnable", setup.integratedOverrideEnable, 1);
    Switch("variables.Setup.integratedPortEnable[" + std::to_string(j) + "]",
           setup.integratedPortEnable[j], 1);
    IntegratedPaddingSpec& padding = platform_.integratedPadding;
    Switch("protocols.integratedPadding.present", padding.protocolPresent, 1);
    Switch("protocols.integratedPadding.blockPresent", padding.blockPresent, 1);
  }

  // The "Setup" variable as the driver reads it (zeros past a short one), or
  // false when the driver reads none: missing, or larger than its buffer.
  bool SetupAsRead(std::vector<uint8_t>* bytes) const {
    if (!platform_.setup.present || platform_.setup.size > kSetupBytes) return false;
    *bytes = BuildSetup(platform_.setup);
    bytes->resize(kSetupBytes);
    return true;
  }

  // The hand-off controller the driver finds for the port, or -1.
  int ControllerEntry(uint8_t kind, size_t index) const {
    std::vector<uint8_t> setup;
    if (!platform_.controllerHandOffHob.present || index >= kNoPortController ||
        !SetupAsRead(&setup)) {
      return -1;
    }
    std::vector<uint8_t> hob = BuildControllerHandOffHob(platform_.controllerHandOffHob);
    uint8_t controller = FindHandOffController(
        hob.data(), setup.data(), static_cast<uint8_t>(index), static_cast<RootPortKind>(kind));
    return controller == kNoPortController ? -1 : controller;
  }

  // Whether the driver takes controller c's record of the padding protocol
  // (c as ControllerEntry found it).
  bool ControllerOverrideOn(size_t c) const {
    std::vector<uint8_t> setup;
    return SetupAsRead(&setup) && platform_.controllerPadding.present &&
           c < kControllerPaddingRecordCount &&
           OverridesSwitchedOn(setup.data(), kSetupControllerOverrideEnableOffset);
  }

  int UseControllerOverride(uint8_t kind, size_t index, int controller) {
    ControllerHandOffHobSpec& hob = platform_.controllerHandOffHob;
    // An entry that names the port already only needs switching on.
    for (size_t c = 0; c < kHandOffControllers && controller < 0 && hob.present; ++c) {
      const HandOffControllerSpec& entry = hob.controllers[c];
      if (entry.present == kHandOffPresent && entry.portKind == kind &&
          entry.rootPortNumber == index + 1) {
        controller = static_cast<int>(c);
      }
    }
    if (controller < 0) {
      for (size_t c = 0; c < kHandOffControllers && controller < 0; ++c) {
        if (!hob.present || hob.controllers[c].present != 1) controller = static_cast<int>(c);
      }
    }
    if (controller < 0) return -1;
    std::string entry = "hobs.controllerHandOff.controllers[" + std::to_string(controller) + "].";
    HandOffControllerSpec& controllerEntry = hob.controllers[static_cast<size_t>(controller)];
    Switch("hobs.controllerHandOff.present", hob.present, 1);
    Switch(entry + "present", controllerEntry.present, 1);
    Switch(entry + "portKind", controllerEntry.portKind, kind);
    Switch(entry + "rootPortNumber", controllerEntry.rootPortNumber, index + 1);
    UseSetupForOverrides();
    SetupSpec& setup = platform_.setup;
    Switch("variables.Setup.controllerOverrideEnable", setup.controllerOverrideEnable, 1);
    Switch("variables.Setup.controllerEnable[" + std::to_string(controller) + "]",
           setup.controllerEnable[static_cast<size_t>(controller)], 1);
    Switch("protocols.controllerPadding.present", platform_.controllerPadding.present, 1);
    return controller;
  }

  // Whether every plug of the group fits in the amount's resource with the
  // amount at value, and everything that fitted before still fits (the
  // apertures are shared, so one port's window can push another's off its
  // alignment); the boot is kept in last_.
  bool Fits(const RootPortGroup& group, const AmountRef& ref, uint64_t value) {
    PlatformSpec candidate = platform_;
    ref.set(candidate, value);
    std::string error;
    last_ = BootReport{};
    if (!BootWithPlugs(candidate, plugs_, &last_, &error)) return false;
    for (size_t i : group.plugs) {
      const ResourceVerdict& verdict = last_.plugs[i].resources[static_cast<size_t>(ref.resource)];
      if (!verdict.fits && !verdict.optional) return false;
    }
    for (const auto& [plug, resource] : fitting_) {
      if (!last_.plugs[plug].resources[resource].fits) return false;
    }
    return true;
  }

  // Notes what fits with the present settings, which a search must keep.
  void KeepWhatFits() {
    fitting_.clear();
    BootReport now;
    std::string error;
    if (!BootWithPlugs(platform_, plugs_, &now, &error)) return;
    for (size_t i = 0; i < now.plugs.size(); ++i) {
      for (size_t r = 0; r < kPlugResources; ++r) {
        if (now.plugs[i].resources[r].fits) fitting_.push_back({i, r});
      }
    }
  }

  bool RootWindowUnassigned(const RootPortGroup& group, PlugResource resource) const {
    if (resource == PlugResource::Buses) return false;
    const BootNodeReport* root = FindNode(last_.rootBridges[group.rootBridge], group.rootBridge, 0,
                                          group.device, group.function);
    size_t kind = resource == PlugResource::Memory         ? 0
                  : resource == PlugResource::Prefetchable ? 1
                                                           : 2;
    return root != nullptr && root->windows[kind].size != 0 && !root->windows[kind].assigned;
  }

  std::string WhyNot(const RootPortGroup& group, const AmountRef& ref, uint64_t value) {
    for (size_t i : group.plugs) {
      const PlugReport& plug = last_.plugs[i];
      const ResourceVerdict& verdict = plug.resources[static_cast<size_t>(ref.resource)];
      if (verdict.fits || verdict.optional) continue;
      std::string head = PortText(plug.rootBridge, plug.bus, plug.device, plug.function) + " <- " +
                         EscapeControls(plug.deviceName) + ": " + ref.key + " = " +
                         std::to_string(value) + ": ";
      if (RootWindowUnassigned(group, ref.resource)) {
        for (const std::string& problem : last_.problems) {
          if (problem.find(PortText(group.rootBridge, 0, group.device, group.function)) !=
                  std::string::npos &&
              problem.find("left unassigned") != std::string::npos) {
            return head + "the aperture: " + problem;
          }
        }
        return head + "the aperture cannot hold the root port's window";
      }
      if (ref.resource == PlugResource::Buses) {
        for (const std::string& problem : last_.problems) {
          if (problem.find("below bus 256") != std::string::npos) return head + problem;
        }
        return head + "the 8-bit bus count gives the port " + std::to_string(verdict.reserve) +
               " buses, the device needs " + std::to_string(verdict.need);
      }
      std::string width = ref.key.find("IoSizeKb") != std::string::npos ? "the 8-bit KiB field"
                          : ref.key.find("AlignBits") != std::string::npos
                              ? "the alignment (2^31 at most)"
                              : "the 16-bit MiB field";
      return head + width + " gives the port " + AmountText(ref.resource, verdict.reserve) +
             ", the device needs " + AmountText(ref.resource, verdict.need);
    }
    return ref.key + ": no value makes the devices fit";
  }

  // The smallest value on the amount's grid with which the group fits and
  // one step less does not. Returns false when not even the largest fits.
  bool SearchAmount(const RootPortGroup& group, const AmountRef& ref, uint64_t* result) {
    uint64_t kmax = ref.max / ref.step;
    uint64_t k0 = std::min(ref.get(platform_) / ref.step, kmax);
    auto ok = [&](uint64_t k) { return Fits(group, ref, k * ref.step); };
    uint64_t low = 0, high = k0;  // ok(high)
    if (!ok(k0)) {
      uint64_t distance = 1;
      low = k0;
      for (;;) {
        uint64_t k = std::min(k0 + distance, kmax);
        if (ok(k)) {
          high = k;
          break;
        }
        if (k == kmax || RootWindowUnassigned(group, ref.resource)) {
          reason_ = WhyNot(group, ref, k * ref.step);
          return false;
        }
        low = k;
        distance *= 2;
      }
      ++low;
    }
    while (low < high) {  // the first fit, were fitting monotone
      uint64_t mid = low + (high - low) / 2;
      if (ok(mid)) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    while (high > 0 && ok(high - 1)) --high;  // and one step less must not fit
    *result = high * ref.step;
    return true;
  }

  void Search() {
    for (int round = 0; round < kMaxRounds; ++round) {
      bool changed = false;
      for (const RootPortGroup& group : groups_) {
        for (const std::string& key : group.keys) {
          AmountRef ref;
          if (!AmountByKey(key, &ref)) continue;
          KeepWhatFits();
          uint64_t before = ref.get(platform_), value = before;
          // An amount may fit only once another one is raised: a failed
          // search counts only when it still fails in the last round.
          if (!SearchAmount(group, ref, &value) || value == before) continue;
          Change(key, before, value);
          ref.set(platform_, value);
          changed = true;
        }
      }
      if (!changed) break;
    }
    ExplainWhatStillMisses();
    // Changes that came back to where they started are no changes.
    advice_.changes.erase(std::remove_if(advice_.changes.begin(), advice_.changes.end(),
                                         [](const FieldChange& c) { return c.before == c.after; }),
                          advice_.changes.end());
  }

  void ExplainWhatStillMisses() {
    for (const RootPortGroup& group : groups_) {
      for (const std::string& key : group.keys) {
        AmountRef ref;
        uint64_t value = 0;
        if (!AmountByKey(key, &ref)) continue;
        KeepWhatFits();
        if (Fits(group, ref, ref.get(platform_))) continue;
        if (!SearchAmount(group, ref, &value)) {
          NoSetting(reason_);
        } else {
          advice_.reasons.push_back(ref.key + ": the search did not settle; try it with " +
                                    std::to_string(value));
        }
      }
    }
  }

  // A reason why no setting makes every device fit: then no change is advised.
  void NoSetting(const std::string& reason) {
    advice_.reasons.push_back(reason);
    hopeless_ = true;
  }

  std::vector<PlugArgument> plugs_;
  Advice& advice_;
  bool hopeless_ = false;
  PlatformSpec platform_;
  std::vector<RootPortGroup> groups_;
  BootReport last_;
  std::vector<std::pair<size_t, size_t>> fitting_;  // plug, resource
  std::string reason_;
};

}  // namespace

bool BootWithPlugs(const PlatformSpec& platform, const std::vector<PlugArgument>& plugs,
                   BootReport* report, std::string* error) {
  *report = BootPlatform(platform, {});
  if (!report->error.empty()) {
    *error = "the boot could not run: " + report->error;
    return false;
  }
  return PlugDevices(plugs, *report, error);
}

bool AdviseSettings(const PlatformSpec& platform, const std::vector<PlugArgument>& plugs,
                    Advice* advice, std::string* error) {
  *advice = Advice{};
  return Adviser(plugs, advice).Run(platform, error);
}

nlohmann::ordered_json FieldValue(const std::string& key, uint64_t value) {
  using platform_file::Boolean;
  if (platform_file::KeyType(key) == Boolean::Type(platform_file::TypeForm::kOne)) {
    return value != 0;
  }
  return value;
}

bool LowerAmountByOneStep(PlatformSpec& platform, const std::string& key) {
  AmountRef ref;
  if (!AmountByKey(key, &ref)) return false;
  uint64_t value = ref.get(platform);
  if (value < ref.step) return false;
  ref.set(platform, value - ref.step);
  return true;
}
