#include "tools/fit/advise.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "handoff/root_ports.h"
#include "include/pci_registers.h"
#include "include/platform_layouts.h"
#include "padding/port_controller.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/platform_firmware.h"
#include "sim/platform/setup_variables.h"
#include "sim/text/function_label.h"
#include "tools/fit/plug_report.h"
#include "tools/fit/resource_report.h"
#include "tools/platform/platform_file_schema.h"
#include "tools/platform/root_port_function_fields.h"
#include "tools/text/shown_text.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kMaxAlignBits = 31;  // the descriptor's mask covers 2^0 to 2^31
constexpr uint64_t kLastBus = 0xFF;
constexpr int kRounds = 3;
constexpr uint64_t kScanLimit = 1024;
constexpr size_t kBuses = static_cast<size_t>(PlugResource::Buses);
constexpr size_t kMemory = static_cast<size_t>(PlugResource::Memory);
constexpr size_t kPrefetchable = static_cast<size_t>(PlugResource::Prefetchable);
constexpr size_t kIo = static_cast<size_t>(PlugResource::Io);

// One amount the search may set: a field of the platform, typed by the
// member it is, and the resources of the plugged devices it feeds.
struct AmountRef {
  std::string key;
  uint64_t max = 0;
  std::vector<size_t> resources;  // PlugResource values
  // The resources of the firmware's reserves it feeds: the same, except
  // that a setup memory amount gives no prefetchable window.
  std::vector<size_t> firmwareResources;
  std::string limit;  // how a reason names the field's bound
  std::function<uint64_t(const PlatformSpec&)> get;
  std::function<void(PlatformSpec&, uint64_t)> set;
};

// How a reason names the bound of a field, from the schema's width and
// unit: "the 8-bit bus count", "the 16-bit MiB field".
std::string LimitText(const platform_file::FieldReference& field) {
  if (field.unit == "bits of alignment") return "the alignment (2^31 at most)";
  std::string bits = "the " + std::to_string(8 * field.width) + "-bit ";
  if (field.unit == "buses") return bits + "bus count";
  return bits + field.unit + " field";
}

// The amount at key as the schema types it; max, when given, bounds it
// further (an alignment is meaningful up to 2^31).
AmountRef AmountAt(const std::string& key, std::vector<size_t> resources, uint64_t max = 0) {
  AmountRef ref;
  ref.key = key;
  ref.resources = std::move(resources);
  ref.firmwareResources = ref.resources;
  platform_file::FieldReference field;
  if (!platform_file::NumberField(key, &field)) return ref;  // max 0: nothing to search
  ref.max = max != 0 ? std::min(max, field.max) : field.max;
  ref.limit = LimitText(field);
  ref.get = [field](const PlatformSpec& p) { return field.Get(p); };
  ref.set = [field](PlatformSpec& p, uint64_t v) { field.Set(p, v); };
  return ref;
}

std::string Indexed(const std::string& key, size_t index) {
  return key + "[" + std::to_string(index) + "]";
}

// The three setup amounts of an SA or PCH root port. Prefetchable memory of
// such a port lies in its memory window.
std::vector<AmountRef> SetupAmounts(bool pch, size_t index, bool withIo) {
  std::string variable = pch ? "variables.PchSetup." : "variables.SaSetup.";
  std::vector<AmountRef> refs = {
      AmountAt(Indexed(variable + "portBusCount", index), {kBuses}),
      AmountAt(Indexed(variable + "portMemSizeMb", index), {kMemory, kPrefetchable})};
  refs[1].firmwareResources = {kMemory};
  if (withIo) refs.push_back(AmountAt(Indexed(variable + "portIoSizeKb", index), {kIo}));
  return refs;
}

// The amounts of an override's padding record; sizes before alignments, so
// that the fewest fields change.
std::vector<AmountRef> RecordAmounts(bool integrated, size_t index, bool withPrefetchable) {
  std::string prefix = Indexed(integrated ? "protocols.integratedPadding.records"
                                          : "protocols.controllerPadding.records",
                               index) +
                       ".";
  std::vector<AmountRef> refs;
  refs.push_back(AmountAt(prefix + "busCount", {kBuses}));
  refs.push_back(AmountAt(prefix + "memSizeMb", {kMemory}));
  if (withPrefetchable) refs.push_back(AmountAt(prefix + "pmemSizeMb", {kPrefetchable}));
  refs.push_back(AmountAt(prefix + "memAlignBits", {kMemory}, kMaxAlignBits));
  if (withPrefetchable) {
    refs.push_back(AmountAt(prefix + "pmemAlignBits", {kPrefetchable}, kMaxAlignBits));
  }
  return refs;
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

std::string NodeLabel(const BootNodeReport& node) {
  std::string label = PortText(node.rootBridge, node.bus, node.device, node.function);
  return node.name.empty() ? label : label + " " + QuotedText(node.name);
}

PortReserve ReserveOf(const BootNodeReport& node, const std::string& path) {
  PortReserve reserve;
  reserve.path = path;
  reserve.label = NodeLabel(node);
  reserve.hotPlug = node.hotPlugController;
  reserve.amounts[kBuses] =
      node.secondaryBus == 0 ? 0 : uint64_t{node.subordinateBus} - node.secondaryBus + 1;
  constexpr size_t kByWindow[kWindowKinds] = {kMemory, kPrefetchable, kIo};
  for (size_t k = 0; k < kWindowKinds; ++k) {
    const WindowReport& window = node.windows[k];
    reserve.amounts[kByWindow[k]] = window.assigned ? window.size : 0;
  }
  if (node.firmwareReserveKnown) {
    reserve.firmwareKnown = true;
    reserve.firmware = {node.firmwareReserve.busNumbers, node.firmwareReserve.memBytes,
                        node.firmwareReserve.pmemBytes, node.firmwareReserve.ioBytes};
  }
  return reserve;
}

// Ports are matched by their path of devices and functions from bus 0,
// which stays when other settings renumber the buses.
void CollectReserves(const std::vector<BootNodeReport>& nodes, const std::string& above,
                     std::vector<PortReserve>* out) {
  for (const BootNodeReport& node : nodes) {
    if (node.plugged) continue;
    std::string path =
        above + "/" + std::to_string(node.device) + "." + std::to_string(node.function);
    if (node.isBridge && node.hotPlugController) out->push_back(ReserveOf(node, path));
    CollectReserves(node.children, path, out);
  }
}

// The kind of a root port by its device number, as the driver's one table
// classifies it.
enum class PortSource { None, Sa, Pch, Integrated };

PortSource SourceOf(uint8_t device) {
  switch (RootPortKindOf(device)) {
    case SaPort:
      return PortSource::Sa;
    case PchPort:
      return PortSource::Pch;
    case IntegratedPort:
      return PortSource::Integrated;
    default:
      return PortSource::None;
  }
}

// The plugs below one root port, and where its amounts come from.
struct RootPortGroup {
  uint8_t rootBridge = 0, device = 0, function = 0;
  std::string label;
  std::vector<size_t> plugs;  // indices into the report's plugs
  // --match-firmware: every hot-plug port at or below the root port must
  // hold at least what the machine's firmware reserved there.
  bool firmware = false;
};

// One way to feed a root port: the switches it turns on and the amounts it
// searches.
struct Plan {
  std::string name;
  std::function<bool(PlatformSpec&)> prepare;  // false: this way is closed (reason set)
  std::vector<AmountRef> amounts;
};

class Adviser {
 public:
  Adviser(const std::vector<PlugArgument>& plugs, const AdviseOptions& options, Advice* advice)
      : plugs_(plugs), options_(options), advice_(*advice) {}

  bool Run(const PlatformSpec& platform, std::string* error) {
    original_ = platform;
    platform_ = platform;
    BootReport base = BootPlatform(platform_, {});
    if (!base.error.empty()) {
      *error = "the boot could not run: " + base.error;
      return false;
    }
    if (!ResolvePlugPorts(plugs_, base, error)) return false;
    if (!SwitchOnPluggedRootPorts(base, error)) return false;
    if (!BootWithPlugs(platform_, plugs_, &base, error)) return false;
    before_ = HotPlugReserves(base);
    for (size_t i = 0; i < base.plugs.size(); ++i) {
      for (size_t r = 0; r < kPlugResources; ++r) {
        if (base.plugs[i].resources[r].fits) fitting_.push_back({i, r});
      }
    }
    for (size_t i = 0; i < base.plugs.size(); ++i) AddToGroup(base, i);
    if (options_.matchFirmware) AddFirmwareGroups(base);
    advice_.matchedFirmware = options_.matchFirmware;
    bool everyGroup = true;
    for (const RootPortGroup& group : groups_) everyGroup = Advise(group) && everyGroup;
    if (!everyGroup) {
      // What was searched makes not every device fit: change nothing.
      platform_ = original_;
      advice_.changes.clear();
    }
    // Changes that came back to where they started are no changes.
    advice_.changes.erase(std::remove_if(advice_.changes.begin(), advice_.changes.end(),
                                         [](const FieldChange& c) { return c.before == c.after; }),
                          advice_.changes.end());
    advice_.advised = platform_;
    BootWithPlugs(platform_, plugs_, &advice_.check, error);
    advice_.fits = everyGroup;
    for (const PlugReport& plug : advice_.check.plugs) advice_.fits = advice_.fits && plug.Fits();
    CompareReserves();
    return true;
  }

 private:
  // A root port named by a plug that the board does not treat as hot-plug
  // is switched into the driver's list first, as the advice's first change.
  bool SwitchOnPluggedRootPorts(const BootReport& base, std::string* error) {
    for (const PlugArgument& plug : plugs_) {
      if (plug.path.size() != 1) continue;
      RootPortGroup group;
      group.rootBridge = plug.rootBridge;
      group.device = plug.path[0].first;
      group.function = plug.path[0].second;
      const BootNodeReport* root = Root(base, group);
      if (root == nullptr || !root->isBridge || root->hotPlugController) continue;
      group.label = NodeLabel(*root);
      if (!EnsureHotPlug(platform_, group)) {
        *error = "--plug '" + plug.portText + "' (" + group.label +
                 "): not a hot-plug port, and no hot-plug switch of the board lists it";
        return false;
      }
    }
    return true;
  }

  // A group for every root port with a hot-plug port at or below it whose
  // firmware reserve the imported machine gave.
  void AddFirmwareGroups(const BootReport& base) {
    for (const std::vector<BootNodeReport>& bus0 : base.rootBridges) {
      for (const BootNodeReport& root : bus0) {
        if (!root.isBridge || !HasFirmwareReserve(root)) continue;
        RootPortGroup* group = nullptr;
        for (RootPortGroup& existing : groups_) {
          if (existing.rootBridge == root.rootBridge && existing.device == root.device &&
              existing.function == root.function) {
            group = &existing;
          }
        }
        if (group == nullptr) {
          groups_.push_back({root.rootBridge, root.device, root.function, NodeLabel(root), {}});
          group = &groups_.back();
        }
        group->firmware = true;
      }
    }
  }

  static bool HasFirmwareReserve(const BootNodeReport& node) {
    if (node.isBridge && node.hotPlugController && node.firmwareReserveKnown) return true;
    return std::any_of(node.children.begin(), node.children.end(), HasFirmwareReserve);
  }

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
      group.label = NodeLabel(root);
      group.plugs.push_back(plugIndex);
      groups_.push_back(group);
      return;
    }
  }

  // --- the boots

  struct Trial {
    bool ran = false;
    BootReport report;
  };

  // The board alone, without the devices.
  static Trial BootBoard(const PlatformSpec& platform) {
    Trial trial;
    trial.report = BootPlatform(platform, {});
    trial.ran = trial.report.error.empty();
    return trial;
  }

  Trial Boot(const PlatformSpec& platform) const {
    Trial trial;
    std::string error;
    trial.ran = BootWithPlugs(platform, plugs_, &trial.report, &error);
    return trial;
  }

  const BootNodeReport* Root(const BootReport& report, const RootPortGroup& group) const {
    for (const BootNodeReport& node : report.rootBridges[group.rootBridge]) {
      if (node.device == group.device && node.function == group.function) return &node;
    }
    return nullptr;
  }

  // Whether every hot-plug port at or below node holds at least what the
  // firmware reserved, in the resources given.
  static bool HoldsFirmwareReserves(const BootNodeReport& node,
                                    const std::vector<size_t>& resources) {
    if (node.isBridge && node.hotPlugController && node.firmwareReserveKnown) {
      PortReserve reserve = ReserveOf(node, "");
      for (size_t r : resources) {
        if (reserve.amounts[r] < reserve.firmware[r]) return false;
      }
    }
    return std::all_of(node.children.begin(), node.children.end(),
                       [&](const BootNodeReport& child) {
                         return child.plugged || HoldsFirmwareReserves(child, resources);
                       });
  }

  // Whether the group's goals hold in the resources given: the plugged
  // devices fit, and (firmware, when given apart) the ports hold the
  // firmware's reserves.
  bool GroupFits(const BootReport& report, const RootPortGroup& group,
                 const std::vector<size_t>& resources,
                 const std::vector<size_t>* firmware = nullptr) const {
    if (group.firmware) {
      const BootNodeReport* root = Root(report, group);
      if (root == nullptr ||
          !HoldsFirmwareReserves(*root, firmware != nullptr ? *firmware : resources)) {
        return false;
      }
    }
    for (size_t i : group.plugs) {
      for (size_t r : resources) {
        if (!report.plugs[i].resources[r].fits) return false;
      }
    }
    return true;
  }

  static std::vector<size_t> Every() { return {kBuses, kMemory, kPrefetchable, kIo}; }

  // Nothing that fitted before misses now, and, unless the smallest amounts
  // are asked for, no hot-plug port of the board holds less than before.
  bool Harmless(const BootReport& report) const {
    for (const auto& [plug, resource] : fitting_) {
      if (!report.plugs[plug].resources[resource].fits) return false;
    }
    if (options_.smallest || allowShrinking_) return true;
    std::vector<PortReserve> now = HotPlugReserves(report);
    for (const PortReserve& before : before_) {
      const PortReserve* after = FindReserve(now, before.path);
      if (after == nullptr) return false;
      for (size_t r = 0; r < kPlugResources; ++r) {
        if (after->amounts[r] < before.amounts[r]) return false;
      }
    }
    return true;
  }

  static const PortReserve* FindReserve(const std::vector<PortReserve>& reserves,
                                        const std::string& path) {
    for (const PortReserve& reserve : reserves) {
      if (reserve.path == path) return &reserve;
    }
    return nullptr;
  }

  bool Good(const PlatformSpec& candidate, const RootPortGroup& group,
            const std::vector<size_t>& resources, const std::vector<size_t>* firmware = nullptr) {
    last_ = Boot(candidate);
    return last_.ran && GroupFits(last_.report, group, resources, firmware) &&
           Harmless(last_.report);
  }

  // --- the changes

  void Change(const std::string& key, uint64_t before, uint64_t after,
              std::function<void(PlatformSpec&, uint64_t)> setAmount = nullptr) {
    for (FieldChange& change : advice_.changes) {
      if (change.key == key) {
        change.after = after;
        return;
      }
    }
    advice_.changes.push_back({key, before, after, std::move(setAmount)});
  }

  // Sets the field at key, by the schema's reference to it, and records the
  // change.
  void SetField(PlatformSpec& p, const std::string& key, uint64_t value) {
    platform_file::FieldReference field;
    if (!platform_file::NumberField(key, &field)) return;
    uint64_t before = field.Get(p);
    if (before == value) return;
    Change(key, field.Get(original_), value);
    field.Set(p, value);
  }

  // --- the search of one amount

  // The value of the amount with which the group's resources fit: the
  // smallest at or above the present one, or with smallest the smallest
  // at all. A window the aperture cannot hold now gives its port nothing,
  // so there the largest value below the present one that fits is taken as
  // well. False when no value fits.
  bool SearchAmount(const RootPortGroup& group, const AmountRef& ref, uint64_t* result) {
    uint64_t now = std::min(ref.get(platform_), ref.max);
    auto ok = [&](uint64_t value) {
      PlatformSpec candidate = platform_;
      ref.set(candidate, value);
      return Good(candidate, group, ref.resources, &ref.firmwareResources);
    };
    if (ok(now)) {
      *result = options_.smallest ? LowestFitting(ok, 0, now) : now;
      return true;
    }
    bool unassigned = RootWindowUnassigned(group, ref);
    uint64_t low = now, high = now;
    for (uint64_t step = 1;; step *= 2) {
      high = now + std::min(step, ref.max - now);
      if (ok(high)) break;
      low = high;
      if (high == ref.max) {
        high = 0;
        break;
      }
    }
    // Only a plugged device's alignment makes fitting not monotone: bus
    // counts and the firmware's window sizes grow with the amount.
    bool busesOnly = ref.resources.size() == 1 && ref.resources[0] == kBuses;
    if (high == 0 && !busesOnly && !group.plugs.empty()) high = ScanUpward(ok, group, ref, now);
    if (high != 0) {
      *result = LowestFitting(ok, low + 1, high);
      if (options_.smallest) *result = LowestFitting(ok, 0, *result);
      return true;
    }
    if (unassigned && now > 0) return HighestFittingBelow(ok, now, result);
    if (options_.smallest) {
      for (uint64_t value = now; value-- > 0;) {
        if (ok(value)) {
          *result = LowestFitting(ok, 0, value);
          return true;
        }
      }
    }
    return false;
  }

  // Where a window's base moves with the amount, the alignment of the
  // device's largest BAR makes fitting not monotone: then every value is
  // tried from the present one up, until the root port's window no longer
  // fits its aperture (larger values fit less) or kScanLimit values.
  template <typename Ok>
  uint64_t ScanUpward(Ok& ok, const RootPortGroup& group, const AmountRef& ref, uint64_t now) {
    for (uint64_t value = now + 1; value <= ref.max && value <= now + kScanLimit; ++value) {
      if (ok(value)) return value;
      const BootNodeReport* root = last_.ran ? Root(last_.report, group) : nullptr;
      if (root == nullptr) return 0;
      for (size_t r : ref.resources) {
        if (r != kBuses && root->windows[r - 1].size != 0 && !root->windows[r - 1].assigned) {
          return 0;
        }
      }
    }
    return 0;
  }

  // The smallest value in [low, high] that fits, high known to fit; the
  // fitting is taken to be monotone, and one step less is checked.
  template <typename Ok>
  static uint64_t LowestFitting(Ok& ok, uint64_t low, uint64_t high) {
    while (low < high) {
      uint64_t mid = low + (high - low) / 2;
      if (ok(mid)) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    while (high > 0 && ok(high - 1)) --high;
    return high;
  }

  template <typename Ok>
  static bool HighestFittingBelow(Ok& ok, uint64_t now, uint64_t* result) {
    // Fitting below the present value is a range [1, h]: find any, then h.
    uint64_t found = 0;
    for (uint64_t value = now / 2; value > 0; value /= 2) {
      if (ok(value)) {
        found = value;
        break;
      }
    }
    if (found == 0) return false;
    uint64_t low = found, high = now - 1;  // ok(low)
    while (low < high) {
      uint64_t mid = low + (high - low + 1) / 2;
      if (ok(mid)) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    *result = low;
    return true;
  }

  bool RootWindowUnassigned(const RootPortGroup& group, const AmountRef& ref) const {
    Trial now = Boot(platform_);
    if (!now.ran) return false;
    const BootNodeReport* root = Root(now.report, group);
    if (root == nullptr) return false;
    for (size_t r : ref.resources) {
      if (r == kBuses) continue;
      const WindowReport& window = root->windows[r - 1];
      if (window.size != 0 && !window.assigned) return true;
    }
    return false;
  }

  // --- the ways to feed a root port

  // Tries the plans in turn, the fewest fields first; the first with which
  // the group fits is kept.
  bool Advise(const RootPortGroup& group) {
    std::vector<Plan> plans = PlansFor(group);
    PlatformSpec start = platform_;
    std::vector<FieldChange> changesBefore = advice_.changes;
    std::vector<std::string> why;
    for (Plan& plan : plans) {
      platform_ = start;
      advice_.changes = changesBefore;
      reason_.clear();
      if (!plan.prepare(platform_)) {
        if (!reason_.empty()) why.push_back(reason_);
        continue;
      }
      PlatformSpec prepared = platform_;
      std::vector<FieldChange> preparedChanges = advice_.changes;
      if (RunPlan(group, plan)) return true;
      std::string reason = reason_;
      if (!options_.smallest) {
        // Would it fit were other ports allowed to lose some of their reserve?
        platform_ = prepared;
        advice_.changes = preparedChanges;
        allowShrinking_ = true;
        bool fitsShrinking = RunPlan(group, plan);
        allowShrinking_ = false;
        if (fitsShrinking) reason = group.label + ": " + plan.name + " " + ShrunkText();
      }
      why.push_back(reason.empty() ? group.label + ": no value of its amounts makes it fit"
                                   : reason);
    }
    platform_ = start;
    advice_.changes = changesBefore;
    // The reason of the plan that went furthest (the last) names the true
    // limit; the others add what each way lacks.
    std::sort(why.begin(), why.end());
    why.erase(std::unique(why.begin(), why.end()), why.end());
    for (const std::string& reason : why) advice_.reasons.push_back(reason);
    if (why.empty()) advice_.reasons.push_back(group.label + ": no setting feeds this port");
    return false;
  }

  bool RunPlan(const RootPortGroup& group, const Plan& plan) {
    for (int round = 0; round < kRounds; ++round) {
      bool changed = false;
      for (const AmountRef& ref : plan.amounts) {
        uint64_t before = ref.get(platform_), value = before;
        bool found = SearchAmount(group, ref, &value);
        if (!found || value == before) continue;
        Change(ref.key, ref.get(original_), value, ref.set);
        ref.set(platform_, value);
        changed = true;
      }
      if (Good(platform_, group, Every())) return true;
      // An amount may fit only once another is raised: another round then.
      if (!changed) break;
    }
    reason_ = WhyNot(group, plan);
    return false;
  }

  std::vector<Plan> PlansFor(const RootPortGroup& group) {
    std::vector<Plan> plans;
    PortSource source = SourceOf(group.device);
    Trial now = Boot(platform_);
    const BootNodeReport* rootNow = now.ran ? Root(now.report, group) : nullptr;
    // What the port is answered now, kept by value for the plans below.
    std::optional<ReserveReport> root;
    if (rootNow != nullptr && rootNow->hotPlugController && rootNow->reserve.status == 0) {
      root = rootNow->reserve;
    }
    bool needsIo = NeedsRequired(now.report, group, kIo);
    bool needsPrefetchable = NeedsRequired(now.report, group, kPrefetchable);
    auto withPmem64 = [this](Plan plan) {
      Plan wider = plan;
      wider.name += " and 64-bit prefetchable memory";
      auto prepare = plan.prepare;
      wider.prepare = [this, prepare](PlatformSpec& p) {
        if (!prepare(p)) return false;
        SetField(p, "variables.SaSetup.present", 1);
        SetField(p, "variables.SaSetup.pmem64BitEnable", 1);
        return true;
      };
      return std::vector<Plan>{plan, wider};
    };
    auto add = [&](std::vector<Plan> more) { plans.insert(plans.end(), more.begin(), more.end()); };
    if (source == PortSource::Integrated) {
      size_t j = IntegratedIndex(group.function);
      Plan plan;
      plan.name = "the integrated override";
      plan.prepare = [this, group, j, root, needsIo](PlatformSpec& p) {
        if (!EnsureHotPlug(p, group)) return false;
        if (needsIo) {
          reason_ =
              group.label + ": I/O: its padding comes from an override, which reserves no I/O";
          return false;
        }
        UseIntegratedOverride(p, j);
        StartRecordFromReserve(p, true, j, root);
        return true;
      };
      plan.amounts = RecordAmounts(true, j, true);
      add(withPmem64(plan));
      return plans;
    }
    if (source == PortSource::None) {
      Plan plan;
      plan.prepare = [this, group](PlatformSpec&) {
        reason_ = group.label + ": no setup field or override sets its padding";
        return false;
      };
      plans.push_back(plan);
      return plans;
    }
    bool pch = source == PortSource::Pch;
    size_t index = group.function;
    if (pch) {
      uint8_t portNumber = PchPortNumber(group);
      index = portNumber >= kPchSetupFirstPortNumber && portNumber <= kPchSetupLastPortNumber
                  ? portNumber - kPchSetupFirstPortNumber
                  : kPchSetupPortCount;
    }
    if (index >= (pch ? kPchSetupPortCount : kSaSetupPortCount)) {
      Plan plan;
      plan.prepare = [this, group](PlatformSpec&) {
        reason_ = group.label +
                  ": no setup field holds this port's amounts (its Port Number is "
                  "outside 1..28)";
        return false;
      };
      plans.push_back(plan);
      return plans;
    }
    int controller = ControllerEntry(pch ? PchPort : SaPort, index);
    bool overridden = controller >= 0 && ControllerOverrideOn(static_cast<size_t>(controller));
    if (!overridden) {
      Plan setup;
      setup.name = "the setup amounts";
      setup.prepare = [this, group, pch](PlatformSpec& p) {
        if (!EnsureHotPlug(p, group)) return false;
        if (pch) {
          SetField(p, "variables.PchSetup.present", 1);
        } else {
          SetField(p, "variables.SaSetup.present", 1);
        }
        return true;
      };
      setup.amounts = SetupAmounts(pch, index, needsIo);
      add(withPmem64(setup));
    }
    Plan record;
    record.name = "the controller override";
    uint8_t kind = pch ? PchPort : SaPort;
    record.prepare = [this, group, kind, index, controller, root, needsIo,
                      overridden](PlatformSpec& p) {
      if (!EnsureHotPlug(p, group)) return false;
      if (needsIo) {
        reason_ = group.label + ": I/O: its padding comes from an override, which reserves no I/O";
        return false;
      }
      int entry = overridden ? controller : UseControllerOverride(p, kind, index, controller);
      if (entry < 0) {
        reason_ = group.label +
                  ": an override needs a hand-off controller entry, and both entries are taken";
        return false;
      }
      if (!overridden) StartRecordFromReserve(p, false, static_cast<size_t>(entry), root);
      return true;
    };
    // The entry the override takes: the port's own, or the first free one.
    size_t entryGuess = controller >= 0 ? static_cast<size_t>(controller) : FreeEntry();
    record.amounts = RecordAmounts(false, entryGuess, needsPrefetchable);
    add(withPmem64(record));
    return plans;
  }

  static bool FirmwareNeeds(const BootNodeReport& node, size_t resource) {
    if (node.isBridge && node.hotPlugController && node.firmwareReserveKnown &&
        ReserveOf(node, "").firmware[resource] != 0) {
      return true;
    }
    return std::any_of(node.children.begin(), node.children.end(),
                       [&](const BootNodeReport& child) { return FirmwareNeeds(child, resource); });
  }

  bool NeedsRequired(const BootReport& report, const RootPortGroup& group, size_t resource) const {
    if (group.firmware) {
      const BootNodeReport* root = Root(report, group);
      if (root != nullptr && FirmwareNeeds(*root, resource)) return true;
    }
    for (size_t i : group.plugs) {
      if (i >= report.plugs.size()) continue;
      const ResourceVerdict& verdict = report.plugs[i].resources[resource];
      if (verdict.need != 0 && !verdict.optional) return true;
    }
    return false;
  }

  // The Port Number of a PCH root port as the driver reads it: from its Link
  // Capabilities in root bridge 0's configuration space, as the board lays
  // it (a described port number or an imported function's own bytes).
  uint8_t PchPortNumber(const RootPortGroup& group) const {
    BootBoard(platform_);
    return static_cast<uint8_t>(
        Hardware().PeekConfig32(0, 0, group.device, group.function,
                                kPchRootPortPciExpressCapabilityOffset + pci::kLinkCapabilities) >>
        pci::kLinkPortNumberShift);
  }

  // Turns the root port into a hot-plug controller when it is not one, by
  // the first switch the driver follows for it: each candidate is booted
  // and the driver's own list says whether it now names the port.
  bool EnsureHotPlug(PlatformSpec& p, const RootPortGroup& group) {
    Trial now = BootBoard(p);
    const BootNodeReport* root = now.ran ? Root(now.report, group) : nullptr;
    if (root == nullptr) return false;
    if (root->hotPlugController) return true;
    for (const auto& candidate : HotPlugSwitches(group)) {
      PlatformSpec trial = p;
      candidate.second(trial, false);
      Trial booted = BootBoard(trial);
      const BootNodeReport* node = booted.ran ? Root(booted.report, group) : nullptr;
      if (node != nullptr && node->hotPlugController) {
        candidate.second(p, true);
        return true;
      }
    }
    reason_ = group.label + ": no hot-plug switch of the board lists this port";
    return false;
  }

  using SwitchOn = std::function<void(PlatformSpec&, bool record)>;

  // The switches that may list a root port of this kind, each as a way to
  // set it (recorded as changes when record is true).
  std::vector<std::pair<std::string, SwitchOn>> HotPlugSwitches(const RootPortGroup& group) {
    std::vector<std::pair<std::string, SwitchOn>> switches;
    auto on = [this](PlatformSpec& p, bool record, const std::string& key) {
      if (record) {
        SetField(p, key, 1);
      } else {
        platform_file::FieldReference field;
        if (platform_file::NumberField(key, &field)) field.Set(p, 1);
      }
    };
    switch (SourceOf(group.device)) {
      case PortSource::Pch:
        for (size_t i = 0; i < kPchSetupRootPortHotPlugCount; ++i) {
          if (!CouldBePchPort(i, group)) continue;
          switches.push_back({"pch", [on, i](PlatformSpec& p, bool record) {
                                on(p, record, "variables.PchSetup.present");
                                on(p, record, Indexed("variables.PchSetup.rootPortHotPlug", i));
                              }});
        }
        break;
      case PortSource::Sa:
        for (size_t i = 0; i < kSaHotPlugSwitchCount; ++i) {
          switches.push_back({"sa", [on, i](PlatformSpec& p, bool record) {
                                on(p, record, "protocols.saPortPolicy.present");
                                on(p, record, "protocols.saPortPolicy.blockPresent");
                                on(p, record, Indexed("protocols.saPortPolicy.hotPlug", i));
                              }});
        }
        break;
      case PortSource::Integrated:
        for (size_t j = 0; j < kIntegratedRootPortCount; ++j) {
          switches.push_back({"integrated", [on, j](PlatformSpec& p, bool record) {
                                on(p, record, "hobs.integratedPortHotPlug.present");
                                on(p, record, Indexed("hobs.integratedPortHotPlug.hotPlug", j));
                              }});
        }
        break;
      case PortSource::None:
        break;
    }
    return switches;
  }

  // Whether PCH root port i sits at the group's device and function by the
  // chipset's registers, as the driver resolves it.
  bool CouldBePchPort(size_t i, const RootPortGroup& group) const {
    if (i >= kPchRootPortCount) return false;
    return kRootPorts.PchDevices[i / kPchRootPortsPerDevice] == group.device &&
           (RootPortFunctionField(platform_.chipset, i) & kRootPortFunctionMask) == group.function;
  }

  size_t IntegratedIndex(uint8_t function) const {
    const IntegratedPortConfigHobSpec& hob = platform_.integratedPortConfigHob;
    if (hob.present && hob.valid) {
      for (size_t j = 0; j < kIntegratedRootPortCount; ++j) {
        if (hob.function[j] == function && hob.enable[j] != 0) return j;
      }
    }
    return function < kIntegratedRootPortCount ? function : 0;
  }

  void UseSetupForOverrides(PlatformSpec& p) {
    SetField(p, "variables.Setup.present", 1);
    SetField(p, "variables.Setup.paddingOverrideMaster", 1);
  }

  void UseIntegratedOverride(PlatformSpec& p, size_t j) {
    UseSetupForOverrides(p);
    SetField(p, "variables.Setup.integratedOverrideEnable", 1);
    SetField(p, Indexed("variables.Setup.integratedPortEnable", j), 1);
    SetField(p, "protocols.integratedPadding.present", 1);
    SetField(p, "protocols.integratedPadding.blockPresent", 1);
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

  size_t FreeEntry() const {
    const ControllerHandOffHobSpec& hob = platform_.controllerHandOffHob;
    for (size_t c = 0; c < kHandOffEntryCount; ++c) {
      if (!hob.present || hob.controllers[c].present != 1) return c;
    }
    return 0;
  }

  // Whether the driver takes controller c's record of the padding protocol
  // (c as ControllerEntry found it).
  bool ControllerOverrideOn(size_t c) const {
    std::vector<uint8_t> setup;
    return SetupAsRead(&setup) && platform_.controllerPadding.present &&
           c < kControllerPaddingRecordCount &&
           OverridesSwitchedOn(setup.data(), kSetupControllerOverrideEnableOffset);
  }

  int UseControllerOverride(PlatformSpec& p, uint8_t kind, size_t index, int controller) {
    ControllerHandOffHobSpec& hob = p.controllerHandOffHob;
    // An entry that names the port already only needs switching on.
    for (size_t c = 0; c < kHandOffEntryCount && controller < 0 && hob.present; ++c) {
      const HandOffControllerSpec& entry = hob.controllers[c];
      if (entry.present == kHandOffPresent && entry.portKind == kind &&
          entry.rootPortNumber == index + 1) {
        controller = static_cast<int>(c);
      }
    }
    if (controller < 0) {
      for (size_t c = 0; c < kHandOffEntryCount && controller < 0; ++c) {
        if (!hob.present || hob.controllers[c].present != 1) controller = static_cast<int>(c);
      }
    }
    if (controller < 0) return -1;
    std::string entry = Indexed("hobs.controllerHandOff.controllers", controller) + ".";
    SetField(p, "hobs.controllerHandOff.present", 1);
    SetField(p, entry + "present", 1);
    SetField(p, entry + "portKind", kind);
    SetField(p, entry + "rootPortNumber", index + 1);
    UseSetupForOverrides(p);
    SetField(p, "variables.Setup.controllerOverrideEnable", 1);
    SetField(p, Indexed("variables.Setup.controllerEnable", controller), 1);
    SetField(p, "protocols.controllerPadding.present", 1);
    return controller;
  }

  // A record switched on now starts from what the port holds at present,
  // so that turning it on takes nothing away.
  void StartRecordFromReserve(PlatformSpec& p, bool integrated, size_t index,
                              const std::optional<ReserveReport>& reserve) {
    if (!reserve) return;
    const ReserveReport& r = *reserve;
    std::vector<AmountRef> refs = RecordAmounts(integrated, index, true);
    const uint64_t starts[] = {std::min<uint64_t>(r.busNumbers, 0xFF),
                               std::min<uint64_t>(r.memBytes / kMiB, 0xFFFF),
                               std::min<uint64_t>(r.pmemBytes / kMiB, 0xFFFF),
                               AlignBits(r.memAlignMask), AlignBits(r.pmemAlignMask)};
    for (size_t i = 0; i < refs.size(); ++i) {
      uint64_t before = refs[i].get(p);
      if (before >= starts[i]) continue;
      Change(refs[i].key, refs[i].get(original_), starts[i], refs[i].set);
      refs[i].set(p, starts[i]);
    }
  }

  // --- why not

  // Only what shrinks: "I/O 4 KiB -> 0 B".
  static std::string ShrinkText(const ReserveChange& change) {
    std::string text;
    for (size_t r = 0; r < kPlugResources; ++r) {
      if (change.after.amounts[r] >= change.before.amounts[r]) continue;
      PlugResource resource = static_cast<PlugResource>(r);
      text += (text.empty() ? "" : ", ") + std::string(ResourceName(r)) + " " +
              AmountText(resource, change.before.amounts[r]) + " -> " +
              AmountText(resource, change.after.amounts[r]);
    }
    return text;
  }

  // What the last boot takes from the board's hot-plug ports.
  std::string ShrunkText() const {
    std::vector<PortReserve> now = HotPlugReserves(last_.report);
    std::string shrunk;
    for (const PortReserve& before : before_) {
      const PortReserve* after = FindReserve(now, before.path);
      ReserveChange change{before, after != nullptr ? *after : PortReserve{}};
      if (!change.Shrinks()) continue;
      shrunk += (shrunk.empty() ? "" : "; ") + before.label + " " + ShrinkText(change);
    }
    return "makes it fit only by shrinking the reserves of other ports (" + shrunk +
           "); --smallest allows that";
  }

  // The true limit of the first resource that still misses: the boot with
  // the plan's field for it at its largest, the others as searched, says
  // whether the aperture, bus FF or the field's width stops it.
  std::string WhyNot(const RootPortGroup& group, const Plan& plan) {
    Trial now = Boot(platform_);
    if (!now.ran) return group.label + ": the boot with the searched amounts could not run";
    if (group.firmware) {
      std::string firmware = FirmwareShortfall(now.report, group, plan);
      if (!firmware.empty()) return firmware;
    }
    for (size_t i : group.plugs) {
      for (size_t r = 0; r < kPlugResources; ++r) {
        if (now.report.plugs[i].resources[r].fits) continue;
        const PlugReport& plug = now.report.plugs[i];
        std::string head = PortText(plug.rootBridge, plug.bus, plug.device, plug.function) +
                           " <- " + EscapeControls(plug.deviceName) + ": " + ResourceName(r) + ": ";
        const AmountRef* field = FieldFor(plan, r);
        if (field == nullptr) return head + "no field of " + plan.name + " sets it";
        uint64_t largest = LargestHeld(group, *field, r);
        PlatformSpec widest = platform_;
        field->set(widest, largest);
        Trial trial = Boot(widest);
        if (!trial.ran) return head + "the boot with " + field->key + " at its largest failed";
        const ResourceVerdict& verdict = trial.report.plugs[i].resources[r];
        if (r == kBuses) return head + BusLimit(trial.report, group, plan, verdict);
        if (largest < field->max && !verdict.fits) {
          PlugResource resource = static_cast<PlugResource>(r);
          return head + ApertureLimit(*field, largest) + ", which gives the port " +
                 AmountText(resource, verdict.reserve) + "; the device needs " +
                 AmountText(resource, verdict.need) + " and misses by " +
                 AmountText(resource, verdict.missesBy) +
                 (verdict.baseMisaligned ? " (its largest BAR needs a more aligned base)" : "");
        }
        if (verdict.fits) {
          return head + "it fits only with " + field->key + " at " + std::to_string(field->max) +
                 ", which takes reserve from another port";
        }
        return head + field->limit + " (" + field->key + " = " + std::to_string(field->max) +
               " at most) gives the port " +
               AmountText(static_cast<PlugResource>(r), verdict.reserve) + ", the device needs " +
               AmountText(static_cast<PlugResource>(r), verdict.need);
      }
    }
    return group.label + ": the devices fit only with amounts that take reserve from another port";
  }

  // The largest value of the field, from the present one up, with which the
  // aperture still holds the root port's window of resource r (a window
  // grows with its amount, so this is a bound found by halving).
  uint64_t LargestHeld(const RootPortGroup& group, const AmountRef& field, size_t r) {
    if (r == kBuses) return field.max;
    auto held = [&](uint64_t value) {
      PlatformSpec candidate = platform_;
      field.set(candidate, value);
      Trial trial = Boot(candidate);
      return trial.ran &&
             ProblemAt(trial.report, group, ProblemKind::WindowLeftUnassigned, r) == nullptr;
    };
    if (held(field.max)) return field.max;
    uint64_t low = field.get(platform_), high = field.max;  // held(low) is assumed
    while (low + 1 < high) {
      uint64_t mid = low + (high - low) / 2;
      (held(mid) ? low : high) = mid;
    }
    return low;
  }

  // "the aperture: it holds the root port's window only up to KEY = V".
  static std::string ApertureLimit(const AmountRef& field, uint64_t largest) {
    return "the aperture: it holds the root port's window only up to " + field.key + " = " +
           std::to_string(largest);
  }

  static const char* ResourceName(size_t r) { return kPlugResourceTexts[r]; }

  static const AmountRef* FieldFor(const Plan& plan, size_t resource) {
    for (const AmountRef& ref : plan.amounts) {
      if (std::find(ref.resources.begin(), ref.resources.end(), resource) != ref.resources.end()) {
        return &ref;
      }
    }
    return nullptr;
  }

  // The first port below the group's root that holds less than the
  // firmware reserved, with its field at the largest value.
  std::string FirstShort(const BootNodeReport& node, size_t* resource) const {
    if (node.isBridge && node.hotPlugController && node.firmwareReserveKnown) {
      PortReserve reserve = ReserveOf(node, "");
      for (size_t r = 0; r < kPlugResources; ++r) {
        if (reserve.amounts[r] < reserve.firmware[r]) {
          *resource = r;
          return reserve.label;
        }
      }
    }
    for (const BootNodeReport& child : node.children) {
      std::string label = FirstShort(child, resource);
      if (!label.empty()) return label;
    }
    return "";
  }

  std::string FirmwareShortfall(const BootReport& report, const RootPortGroup& group,
                                const Plan& plan) {
    const BootNodeReport* root = Root(report, group);
    size_t r = 0;
    std::string port = root != nullptr ? FirstShort(*root, &r) : "";
    if (port.empty()) return "";
    const AmountRef* field = FieldFor(plan, r);
    std::string head = port + ": " + ResourceName(r) + ": ";
    if (field == nullptr) return head + "no field of " + plan.name + " sets it";
    if (r == kPrefetchable && field->resources.front() == kMemory) {
      return head + "the setup amounts give the port no prefetchable window; an override does";
    }
    uint64_t largest = LargestHeld(group, *field, r);
    if (largest < field->max) {
      PlatformSpec widest = platform_;
      field->set(widest, largest);
      Trial trial = Boot(widest);
      if (trial.ran) return head + ApertureLimit(*field, largest);
    }
    return head + "no value of " + field->key + " up to " + std::to_string(field->max) +
           " gives the firmware's reserve without taking reserve from another port";
  }

  // The boot's problem of this kind at the group's root port (for a window,
  // of the resource's window), or null.
  static const BootProblem* ProblemAt(const BootReport& report, const RootPortGroup& group,
                                      ProblemKind kind, size_t resource) {
    for (const BootProblem& problem : report.problems) {
      if (problem.kind != kind || problem.rootBridge != group.rootBridge || problem.bus != 0 ||
          problem.device != group.device || problem.function != group.function) {
        continue;
      }
      if (kind != ProblemKind::WindowLeftUnassigned ||
          static_cast<size_t>(problem.window) == resource - 1) {
        return &problem;
      }
    }
    return nullptr;
  }

  // Bus FF when the boot ended the port's range there (its problem says
  // where the range starts); the 8-bit count otherwise.
  std::string BusLimit(const BootReport& report, const RootPortGroup& group, const Plan& plan,
                       const ResourceVerdict& verdict) {
    if (const BootProblem* past =
            ProblemAt(report, group, ProblemKind::BusRangePastLastBus, kBuses)) {
      uint64_t most = kLastBus - past->firstBus + 1;
      char first[8];
      std::snprintf(first, sizeof first, "%02X", past->firstBus);
      return std::string("bus FF: the root port's buses start at ") + first + ", so at most " +
             std::to_string(most) + " fit in its range; the device needs " +
             std::to_string(verdict.need);
    }
    const AmountRef* field = FieldFor(plan, kBuses);
    return std::string(field != nullptr ? field->limit : "the 8-bit bus count") +
           " gives the port " + std::to_string(verdict.reserve) + " buses, the device needs " +
           std::to_string(verdict.need);
  }

  void CompareReserves() {
    std::vector<PortReserve> after = HotPlugReserves(advice_.check);
    for (const PortReserve& now : after) {
      const PortReserve* then = FindReserve(before_, now.path);
      ReserveChange change;
      change.before = then != nullptr ? *then : PortReserve{now.path, now.label, false, {}};
      change.after = now;
      advice_.reserves.push_back(change);
    }
    for (const PortReserve& then : before_) {
      if (FindReserve(after, then.path) == nullptr) {
        advice_.reserves.push_back({then, PortReserve{then.path, then.label, false, {}}});
      }
    }
    for (const ReserveChange& change : advice_.reserves) {
      if (!change.Shrinks()) continue;
      const std::string& label =
          change.after.label.empty() ? change.before.label : change.after.label;
      advice_.warnings.push_back(label + ": its reserve shrinks (" + ReserveText(change) + ")");
    }
  }

  std::vector<PlugArgument> plugs_;
  AdviseOptions options_;
  Advice& advice_;
  PlatformSpec original_, platform_;
  std::vector<RootPortGroup> groups_;
  std::vector<PortReserve> before_;
  std::vector<std::pair<size_t, size_t>> fitting_;  // plug, resource
  Trial last_;
  std::string reason_;
  bool allowShrinking_ = false;

 public:
  static std::string ReserveText(const ReserveChange& change);
};

std::string Adviser::ReserveText(const ReserveChange& change) {
  std::string text;
  for (size_t r = 0; r < kPlugResources; ++r) {
    PlugResource resource = static_cast<PlugResource>(r);
    if (!text.empty()) text += ", ";
    text += std::string(ResourceName(r)) + " " + AmountText(resource, change.before.amounts[r]);
    if (change.after.amounts[r] != change.before.amounts[r]) {
      text += " -> " + AmountText(resource, change.after.amounts[r]);
    }
  }
  if (change.after.firmwareKnown) {
    text += "; firmware";
    for (size_t r = 0; r < kPlugResources; ++r) {
      text += std::string(r == 0 ? " " : ", ") + ResourceName(r) + " " +
              AmountText(static_cast<PlugResource>(r), change.after.firmware[r]);
    }
  }
  return text;
}

}  // namespace

bool ReserveChange::Shrinks() const {
  for (size_t r = 0; r < kPlugResources; ++r) {
    if (after.amounts[r] < before.amounts[r]) return true;
  }
  return false;
}

std::string ReserveChangeText(const ReserveChange& change) { return Adviser::ReserveText(change); }

std::vector<PortReserve> HotPlugReserves(const BootReport& report) {
  std::vector<PortReserve> reserves;
  for (const std::vector<BootNodeReport>& bus0 : report.rootBridges) {
    if (!bus0.empty()) CollectReserves(bus0, std::to_string(bus0.front().rootBridge), &reserves);
  }
  return reserves;
}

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
                    const AdviseOptions& options, Advice* advice, std::string* error) {
  *advice = Advice{};
  return Adviser(plugs, options, advice).Run(platform, error);
}

nlohmann::ordered_json FieldValue(const std::string& key, uint64_t value) {
  using platform_file::Boolean;
  if (platform_file::KeyType(key) == Boolean::Type(platform_file::TypeForm::kOne)) {
    return value != 0;
  }
  return value;
}
