#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "include/efi_status.h"
#include "padding/padding_descriptor_list.h"
#include "sim/boot/boot.h"
#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/machine.h"
#include "sim/platform/pci_tree.h"
#include "tests/sim/boot_fixture.h"

namespace {

constexpr uint64_t kMiB = 1ULL << 20;
constexpr uint64_t kKiB = 1ULL << 10;

struct ExpectedNode {
  const char* name;
  bool hotPlugController;
  uint8_t secondary;
  uint8_t subordinate;
  uint64_t busNumbers;  // when hotPlugController
  uint64_t memMiB;
  uint64_t ioKiB;
};

TEST(Boot, ExampleHierarchy_ReservesAtRootPortAndBehindBothSwitches) {
  BootReport report = BootPlatform(ExampleHierarchyPlatform(), {});
  ASSERT_TRUE(report.error.empty()) << report.error;
  EXPECT_EQ(report.entryStatus, EFI_SUCCESS);
  ASSERT_TRUE(report.protocolInstalled);
  ASSERT_EQ(report.rootHpcs.size(), 1u);
  EXPECT_EQ(report.rootHpcs[0].device, 28);
  EXPECT_EQ(report.rootHpcs[0].function, 4);
  EXPECT_TRUE(report.problems.empty()) << report.problems.front().Text();

  // R0 at 0/28/0 takes bus 1. R's range holds its 32-bus reserve from bus
  // 2; DP2's subtree, which gets a share without a reserve of its own, makes
  // it reach further.
  const ExpectedNode expected[] = {
      {"R0", false, 1, 1, 0, 0, 0},      {"R", true, 2, 46, 32, 100, 8},
      {"US", false, 3, 46, 0, 0, 0},     {"DP0", true, 4, 17, 14, 49, 4},
      {"DP1", true, 18, 32, 15, 49, 4},  // the remainder port: 14 + 1
      {"DP2", false, 33, 46, 0, 0, 0},   {"US2", false, 34, 46, 0, 0, 0},
      {"DP2.0", true, 35, 40, 6, 24, 2}, {"DP2.1", true, 41, 46, 6, 24, 2},
  };
  for (const ExpectedNode& want : expected) {
    SCOPED_TRACE(want.name);
    const BootNodeReport& node = NodeNamed(report, want.name);
    EXPECT_TRUE(node.isBridge);
    EXPECT_EQ(node.hotPlugController, want.hotPlugController);
    EXPECT_EQ(node.secondaryBus, want.secondary);
    EXPECT_EQ(node.subordinateBus, want.subordinate);
    if (!want.hotPlugController) continue;
    EXPECT_EQ(node.reserve.status, EFI_SUCCESS);
    EXPECT_EQ(node.reserve.hpcState, 3);
    EXPECT_EQ(node.reserve.busNumbers, want.busNumbers);
    EXPECT_EQ(node.reserve.memBytes, want.memMiB * kMiB);
    EXPECT_EQ(node.reserve.pmemBytes, 0u);
    EXPECT_EQ(node.reserve.ioBytes, want.ioKiB * kKiB);
    EXPECT_EQ(node.reserve.memAlignMask, 1u);
    EXPECT_EQ(node.reserve.pmemGranularity, 32u);
  }
  EXPECT_TRUE(NodeNamed(report, "R").listedRootHpc);
  EXPECT_FALSE(NodeNamed(report, "DP0").listedRootHpc);
  // The slot bit is its own fact: a listed port is asked with or without it.
  EXPECT_TRUE(NodeNamed(report, "R").hotPlugSlot);
  EXPECT_FALSE(NodeNamed(report, "DP2").hotPlugSlot);
  EXPECT_FALSE(NodeNamed(report, "US").hotPlugSlot);
  EXPECT_EQ(NodeNamed(report, "NVMe").bus, 4);

  // Every answer was freed; the driver keeps only its list and instance.
  for (const auto& [buffer, block] : Firmware().Pool().Live()) {
    EXPECT_NE(block.size, kPaddingDescriptorListBytes) << "a padding answer was not freed";
  }
  EXPECT_TRUE(Firmware().Pool().BadFrees().empty());
}

TEST(Boot, RepeatedBoot_StartsFromFreshDriverAndGivesSameAnswersAndReads) {
  BootReport first = BootPlatform(ExampleHierarchyPlatform(), {});
  BootReport second = BootPlatform(ExampleHierarchyPlatform(), {});
  ASSERT_TRUE(first.configReadsKnown);
  EXPECT_GT(first.configReads, 0u);
  EXPECT_EQ(first.configReads, second.configReads);
  EXPECT_EQ(NodeNamed(second, "DP1").reserve.busNumbers, 15u);

  BootOptions uncounted;
  uncounted.countConfigReads = false;
  EXPECT_FALSE(BootPlatform(ExampleHierarchyPlatform(), uncounted).configReadsKnown);
}

// The bus descriptor never names fewer than one bus, so reserves at switch
// ports are at least one bus wide whatever the division gives.
TEST(Boot, RootPortWithoutSetupAmounts_NumbersBusesByWhatIsFound) {
  PlatformSpec platform = ExampleHierarchyPlatform();
  platform.pchSetup.portBusCount.fill(0);
  BootReport report = BootPlatform(platform, {});
  EXPECT_EQ(NodeNamed(report, "R").reserve.busNumbers, 1u);
  EXPECT_EQ(NodeNamed(report, "DP0").reserve.busNumbers, 1u);
  // R0, then R, US, DP0 (NVMe's bus), DP1, DP2, US2, DP2.0, DP2.1: buses 2 to 9.
  EXPECT_EQ(NodeNamed(report, "R").subordinateBus, 9);
  EXPECT_TRUE(report.problems.empty());
}

TEST(Boot, ReservesPastBus255_ReportProblemsAndStopNumbering) {
  PlatformSpec platform = OneRootPortPlatform(5, 250, 0, 0);
  PciNodeSpec first = MakePciNode(PciKind::RootPort, 28, 4, "R", true);
  first.portNumber = 5;
  PciNodeSpec late = MakePciNode(PciKind::RootPort, 29, 0, "Late", true,
                                 {MakePciNode(PciKind::SwitchUpstream, 0, 0, "LateUS")});
  late.portNumber = 5;
  platform.rootBridges[0].push_back(first);
  platform.rootBridges[0].push_back(late);  // the same 250-bus amount
  BootReport report = BootPlatform(platform, {});
  ASSERT_TRUE(report.error.empty());
  EXPECT_EQ(NodeNamed(report, "R").subordinateBus, 251);
  EXPECT_EQ(NodeNamed(report, "Late").secondaryBus, 252);
  EXPECT_EQ(NodeNamed(report, "Late").subordinateBus, 255);  // clamped
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_NE(
      report.problems[0].Text().find("root bridge 0, 00:1D.0 \"Late\": a reserve of 250 buses from "
                                     "bus FC would end past bus FF"),
      std::string::npos)
      << report.problems[0].Text();
  // The record the text is rendered from, which the advice reads.
  const BootProblem& problem = report.problems[0];
  EXPECT_EQ(problem.kind, ProblemKind::BusRangePastLastBus);
  EXPECT_EQ(problem.device, 0x1D);
  EXPECT_EQ(problem.name, "Late");
  EXPECT_EQ(problem.amount, 250u);
  EXPECT_EQ(problem.firstBus, 0xFC);
}

// The listed root port that comes after all bus numbers are taken is
// present: it is reported as left without buses, not as missing.
TEST(Boot, NoBusNumberLeft_LeavesBridgeUnnumberedAndSaysSo) {
  PlatformSpec platform = OneRootPortPlatform(1, 255, 0, 0);
  platform.rootBridges[0][0].hotPlugCapable = true;  // R0, with the 255-bus amount
  platform.rootBridges[0].push_back(MakePciNode(PciKind::RootPort, 28, 4, "R", false));
  BootReport report = BootPlatform(platform, {});
  EXPECT_EQ(NodeNamed(report, "R0").subordinateBus, 255);
  const BootNodeReport& late = NodeNamed(report, "R");
  EXPECT_TRUE(late.listedRootHpc);
  EXPECT_FALSE(late.hotPlugSlot);
  EXPECT_EQ(late.secondaryBus, 0);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].Text(),
            "root bridge 0, 00:1C.4 \"R\": no bus number left for the bus below it (buses 01-FF "
            "are taken)");
}

EFI_STATUS EFIAPI EntryThatInstallsNothing(EFI_HANDLE, EFI_SYSTEM_TABLE*) { return EFI_SUCCESS; }

TEST(Boot, DriverWithoutProtocol_BusesNumberedWithoutPadding) {
  BootOptions options;
  options.entry = EntryThatInstallsNothing;
  BootReport report = BootPlatform(ExampleHierarchyPlatform(), options);
  EXPECT_FALSE(report.protocolInstalled);
  EXPECT_TRUE(report.rootHpcs.empty());
  EXPECT_FALSE(NodeNamed(report, "R").hotPlugController);
  EXPECT_EQ(NodeNamed(report, "DP2.1").secondaryBus, 9);
  EXPECT_EQ(report.configReads, 0u);
}

TEST(Boot, BeforeEntryRefuses_BootStopsWithItsMessage) {
  BootOptions options;
  options.beforeEntry = [](std::string* error) {
    *error = "no image";
    return false;
  };
  EXPECT_EQ(BootPlatform(ExampleHierarchyPlatform(), options).error, "no image");
}

TEST(Boot, ListedRootPortMissingFromTree_IsAProblem) {
  PlatformSpec platform = OneRootPortPlatform(5, 8, 0, 0);
  BootReport report = BootPlatform(platform, {});
  ASSERT_EQ(report.rootHpcs.size(), 1u);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].Text(),
            "listed root controller 00:1C.4: no bridge answers there on bus 0 of root bridge 0");
}

// Root bridge 1 has its own bus numbers and its own census: a hot-plug root
// port there (not listed, found by its slot) is asked with a PciRoot(0x1)
// path, and its switch ports divide its reserve.
TEST(Boot, RootBridge1_HotPlugPortsDivideTheirOwnRootPort) {
  PlatformSpec platform = ExampleHierarchyPlatform();
  platform.rootBridges[1].push_back(platform.rootBridges[0][0]);  // R0
  PciNodeSpec mirror = platform.rootBridges[0][1];
  mirror.name = "R1";
  mirror.children[0].name = "US1";
  mirror.children[0].children[0].name = "DP1.0";
  mirror.children[0].children[1].name = "DP1.1";
  platform.rootBridges[1].push_back(mirror);
  BootReport report = BootPlatform(platform, {});
  const BootNodeReport& rootPort = NodeNamed(report, "R1");
  EXPECT_EQ(rootPort.rootBridge, 1);
  EXPECT_TRUE(rootPort.hotPlugController);
  EXPECT_FALSE(rootPort.listedRootHpc);
  EXPECT_EQ(rootPort.secondaryBus, 2);
  EXPECT_EQ(rootPort.reserve.busNumbers, 32u);  // same device and function, same amounts
  EXPECT_EQ(NodeNamed(report, "DP1.0").reserve.busNumbers, 14u);
  EXPECT_EQ(NodeNamed(report, "DP1.1").reserve.busNumbers, 15u);
  EXPECT_TRUE(report.problems.empty());
}

}  // namespace

namespace {

// A device answers only at function 0: a port described at function 4 alone
// is not seen, and the description says so.
TEST(Boot, FunctionWithoutFunction0_IsUnreachableProblem) {
  PlatformSpec platform = ExampleHierarchyPlatform();
  platform.rootBridges[0].erase(platform.rootBridges[0].begin());  // R0
  BootReport report = BootPlatform(platform, {});
  ASSERT_EQ(report.problems.size(), 2u);
  EXPECT_EQ(report.problems[0].Text(),
            "root bridge 0, 00:1C.4 \"R\": not reachable, its device has no function 0");
  EXPECT_NE(report.problems[1].Text().find("listed root controller 00:1C.4: no bridge"),
            std::string::npos);
}

// A bridge laid from a dump reads as after reset: bus numbers 0 until the
// enumerator programs them, whatever the machine's firmware left there; the
// firmware's numbers stay in the description for the report.
TEST(Boot, DumpedBridge_ReadsNoBusNumbersUntilTheEnumeratorNumbersIt) {
  PlatformSpec platform;
  platform.chipset.present = false;
  PciNodeSpec bridge = MakePciNode(PciKind::ConventionalBridge, 2, 0, "dumped");
  bridge.config.assign(256, 0);
  const uint8_t header[] = {0x86, 0x80, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0x04, 0x06, 0, 0, 0x01, 0};
  std::copy(std::begin(header), std::end(header), bridge.config.begin());
  bridge.config[pci::kPrimaryBus] = 0;
  bridge.config[pci::kSecondaryBus] = 0x05;
  bridge.config[pci::kSubordinateBus] = 0x07;
  platform.rootBridges[0].push_back(bridge);

  ResetSimulatedMachine();
  LayPciTree(platform);
  for (uint16_t offset : {pci::kPrimaryBus, pci::kSecondaryBus, pci::kSubordinateBus}) {
    EXPECT_EQ(Hardware().PeekConfig8(0, 0, 2, 0, offset), 0) << offset;
  }
  EXPECT_EQ(platform.rootBridges[0][0].config[pci::kSecondaryBus], 0x05);

  BootReport report = BootPlatform(platform, {});
  ASSERT_EQ(report.rootBridges[0].size(), 1u);
  EXPECT_EQ(report.rootBridges[0][0].secondaryBus, 1);
  EXPECT_EQ(Hardware().PeekConfig8(0, 0, 2, 0, pci::kSecondaryBus), 1);
  ASSERT_TRUE(report.rootBridges[0][0].firmwareReserveKnown);
  EXPECT_EQ(report.rootBridges[0][0].firmwareReserve.busNumbers, 3u);
}

}  // namespace
