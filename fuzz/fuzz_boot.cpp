// A whole simulated boot of a random platform: chipset, setup variables,
// HOBs, policy protocols and a PCI tree on both root bridges are decoded from
// the input by name, laid by the platform builders, and booted through the
// entry point and the bus enumerator model. The driver must answer every
// request the enumerator makes (the enumerator reports anything else as a
// problem), no request may read more than the stated bound for one request
// (sim/hardware/read_bound.h), and after the boot only the driver's own
// buffers stay allocated.
//
// Input: two flag bytes; the chipset Device ID choice; 24 PCH switch bits
// (3 bytes); SA and integrated switch bits; integrated functions (16 bits)
// and enables; the setup amounts; the override switches; the two hand-off
// controllers; one padding record used by both override sources; then the
// tree of each root bridge: a node count, then per node a kind byte, the
// device/function, the Link port number and, for a bridge, its own children.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "include/efi_status.h"
#include "sim/boot/boot.h"
#include "sim/hardware/hardware.h"
#include "sim/hardware/read_bound.h"

namespace {

// A few bridges per level and a bounded tree keep one boot to a few full
// scans of the buses for the ports behind switches.
constexpr size_t kMaxNodes = 24;
constexpr size_t kMaxChildren = 5;
constexpr int kMaxDepth = 6;

constexpr uint16_t kDeviceIds[] = {0x7A80, 0x5480, 0x5180, 0x7AA0};

// First flag byte.
constexpr uint8_t kPchSetupPresent = 1 << 0;
constexpr uint8_t kSaSetupPresent = 1 << 1;
constexpr uint8_t kSetupPresent = 1 << 2;
constexpr uint8_t kSaPolicyPresent = 1 << 3;
constexpr uint8_t kIntegratedHobsPresent = 1 << 4;
constexpr uint8_t kControllerPaddingPresent = 1 << 5;
constexpr uint8_t kIntegratedPaddingPresent = 1 << 6;
constexpr uint8_t kChipsetAbsent = 1 << 7;
// Second flag byte.
constexpr uint8_t kHobListAbsent = 1 << 0;
constexpr uint8_t kConfigHobValid = 1 << 1;
constexpr uint8_t kHandOffHobPresent = 1 << 2;
constexpr uint8_t kPmem64Bit = 1 << 3;
constexpr uint8_t kSaBlockAbsent = 1 << 4;
constexpr uint8_t kIntegratedBlockAbsent = 1 << 5;

// Kind byte of a node: the kind in bits 0-2, hot-plug slot in bit 3.
constexpr uint8_t kKindMask = 0x7;
constexpr uint8_t kNodeHotPlug = 1 << 3;

PciKind KindOf(uint8_t value) {
  switch (value % 5) {
    case 0:
      return PciKind::RootPort;
    case 1:
      return PciKind::SwitchUpstream;
    case 2:
      return PciKind::SwitchDownstream;
    case 3:
      return PciKind::Endpoint;
    default:
      return PciKind::ConventionalBridge;
  }
}

bool IsBridge(PciKind kind) { return kind != PciKind::Endpoint; }

std::vector<PciNodeSpec> DecodeNodes(FuzzInput& input, int depth, size_t& budget) {
  std::vector<PciNodeSpec> nodes;
  const size_t count = input.Byte() % (kMaxChildren + 1);
  for (size_t i = 0; i < count && budget > 0; ++i) {
    --budget;
    PciNodeSpec node;
    const uint8_t kind = input.Byte();
    node.kind = KindOf(kind & kKindMask);
    node.hotPlugCapable = (kind & kNodeHotPlug) != 0;
    const uint8_t devfn = input.Byte();
    node.device = devfn >> 3;
    node.function = devfn & 7;
    node.portNumber = input.Byte();
    if (IsBridge(node.kind) && depth < kMaxDepth)
      node.children = DecodeNodes(input, depth + 1, budget);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

template <size_t N>
void FillBits(std::array<uint8_t, N>& switches, uint32_t bits) {
  for (size_t i = 0; i < N; ++i) switches[i] = (bits >> i) & 1;
}

PaddingRecordSpec DecodeRecord(FuzzInput& input) {
  PaddingRecordSpec record;
  record.busCount = input.Byte();
  record.memAlignBits = input.Byte();
  record.memSizeMb = input.Word();
  record.pmemSizeMb = input.Word();
  record.pmemAlignBits = input.Byte();
  return record;
}

PlatformSpec DecodePlatform(FuzzInput& input) {
  PlatformSpec platform;
  const uint8_t sources = input.Byte();
  const uint8_t more = input.Byte();
  platform.chipset.deviceId = kDeviceIds[input.Byte() % 4];
  platform.chipset.present = (sources & kChipsetAbsent) == 0;

  const uint32_t pchSwitches = input.Byte() | input.Byte() << 8 | input.Byte() << 16;
  const uint8_t portSwitches = input.Byte();  // SA in bits 0-3, integrated in 4-7
  const uint16_t functions = input.Word();
  const uint8_t enables = input.Byte();  // integrated enables 0-3, setup port enables 4-7

  platform.pchSetup.present = (sources & kPchSetupPresent) != 0;
  FillBits(platform.pchSetup.rootPortHotPlug, pchSwitches);
  const uint8_t busCount = input.Byte();
  const uint16_t memSizeMb = input.Word();
  const uint8_t ioSizeKb = input.Byte();
  platform.saSetup.present = (sources & kSaSetupPresent) != 0;
  FillSetupAmounts(platform, busCount, memSizeMb, ioSizeKb);
  platform.saSetup.pmem64BitEnable = (more & kPmem64Bit) ? 1 : 0;

  const uint8_t overrides = input.Byte();
  platform.setup.present = (sources & kSetupPresent) != 0;
  platform.setup.controllerOverrideEnable = overrides & 1;
  platform.setup.integratedOverrideEnable = (overrides >> 1) & 1;
  platform.setup.paddingOverrideMaster = (overrides >> 2) & 1;
  platform.setup.controllerEnable = {static_cast<uint8_t>((overrides >> 3) & 1),
                                     static_cast<uint8_t>((overrides >> 4) & 1)};
  FillBits(platform.setup.integratedPortEnable, enables >> 4);

  platform.hobListPresent = (more & kHobListAbsent) == 0;
  platform.integratedPortHotPlugHob.present = (sources & kIntegratedHobsPresent) != 0;
  FillBits(platform.integratedPortHotPlugHob.hotPlug, portSwitches >> 4);
  platform.integratedPortConfigHob.present = (sources & kIntegratedHobsPresent) != 0;
  platform.integratedPortConfigHob.valid = (more & kConfigHobValid) != 0;
  for (size_t j = 0; j < 4; ++j) {
    platform.integratedPortConfigHob.function[j] = (functions >> (3 * j)) & 7;
  }
  FillBits(platform.integratedPortConfigHob.enable, enables);
  platform.controllerHandOffHob.present = (more & kHandOffHobPresent) != 0;
  for (HandOffControllerSpec& controller : platform.controllerHandOffHob.controllers) {
    const uint8_t value = input.Byte();
    controller.present = value & 1;
    controller.portKind = (value >> 1) & 3;
    controller.rootPortNumber = value >> 3;
  }

  platform.saPortPolicy.protocolPresent = (sources & kSaPolicyPresent) != 0;
  platform.saPortPolicy.blockPresent = (more & kSaBlockAbsent) == 0;
  FillBits(platform.saPortPolicy.hotPlug, portSwitches);
  const PaddingRecordSpec record = DecodeRecord(input);
  platform.controllerPadding.present = (sources & kControllerPaddingPresent) != 0;
  platform.controllerPadding.records.fill(record);
  platform.integratedPadding.protocolPresent = (sources & kIntegratedPaddingPresent) != 0;
  platform.integratedPadding.blockPresent = (more & kIntegratedBlockAbsent) == 0;
  platform.integratedPadding.records.fill(record);

  size_t budget = kMaxNodes;
  for (auto& rootBridge : platform.rootBridges) rootBridge = DecodeNodes(input, 0, budget);
  return platform;
}

// Problems the enumerator reports when the driver failed a call or gave a
// malformed answer, as opposed to a platform whose reserves do not fit.
bool IsDriverFault(const std::string& problem) {
  for (const char* fault :
       {"GetRootHpcList", "did not initialise", "GetResourcePadding", "padding answer"}) {
    if (problem.find(fault) != std::string::npos) return true;
  }
  return false;
}

// Checks every request against the bound and counts them into requests.
// readBound is taken after the boot: the enumerator only adds functions as it
// numbers buses, so the space a request saw had no more than the final one.
void CheckReserves(const std::vector<BootNodeReport>& nodes, uint64_t readBound,
                   uint64_t& requests) {
  for (const BootNodeReport& node : nodes) {
    if (node.hotPlugController) {
      Require(node.reserve.status == EFI_SUCCESS, "a padding request failed");
      Require(node.reserve.hpcState == (EFI_HPC_STATE_INITIALIZED | EFI_HPC_STATE_ENABLED),
              "answer state differs");
      Require(node.reserve.configReads <= readBound,
              "a padding request read more than the bound for one request");
      Require(node.reserve.repeatedReads == 0, "a padding request read a register twice");
      ++requests;
    }
    CheckReserves(node.children, readBound, requests);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputScope scope;
  FuzzInput input(data, size);
  const PlatformSpec platform = DecodePlatform(input);
  BootOptions options;
  options.beforeEntry = [](std::string*) {
    Hardware().SetRepeatCounting(true);
    return true;
  };
  const BootReport report = BootPlatform(platform, options);
  Require(report.error.empty(), "the boot did not run");
  Require(report.entryStatus == EFI_SUCCESS && report.protocolInstalled, "entry point failed");
  for (const std::string& problem : ProblemTexts(report.problems)) {
    if (IsDriverFault(problem)) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      Finding("the enumerator saw the driver fail");
    }
  }
  Require(report.configReadsKnown, "the boot did not count reads");
  const uint64_t readBound = RequestReadBound();
  uint64_t requests = 0;
  for (const auto& rootBridge : report.rootBridges) CheckReserves(rootBridge, readBound, requests);
  Require(report.configReads <= BootReadBound(requests, readBound),
          "the boot read more than the bound for its requests");
  RequireOnlyDriverBuffers("boot");
  return 0;
}
