// The resource allocation of a boot against hand-worked sums: BAR sizing by
// writing all ones, alignment ordering, rounding to 1 MiB and 4 KiB,
// placement above 4 GiB, programmed registers, and an aperture that runs out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/pci_registers.h"
#include "sim/boot/boot.h"
#include "sim/boot/session.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/bar_layout.h"
#include "sim/platform/default_platform.h"
#include "tests/sim/boot_fixture.h"

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;

BarSpec Bar(uint8_t index, BarKind kind, uint64_t size, bool prefetchable = false) {
  BarSpec bar;
  bar.index = index;
  bar.kind = kind;
  bar.size = size;
  bar.prefetchable = prefetchable;
  return bar;
}

PciNodeSpec Endpoint(std::string name, std::vector<BarSpec> bars) {
  PciNodeSpec node = MakePciNode(PciKind::Endpoint, 0, 0, std::move(name));
  node.bars = std::move(bars);
  return node;
}

// The default board's firmware with a PCI tree of the test's own on root
// bridge 0: integrated ports 0/7/0 and 0/7/1 hold 256 MiB of memory and
// 512 MiB of prefetchable memory (1 MiB aligned, 64-bit granularity).
PlatformSpec BoardWith(std::vector<PciNodeSpec> bus0) {
  PlatformSpec platform = DefaultPlatform();
  platform.rootBridges[0] = std::move(bus0);
  platform.rootBridges[1].clear();
  return platform;
}

// The problems of the allocation (the board lists root controllers that a
// test's own tree may not have).
std::vector<std::string> AllocationProblems(const BootReport& report) {
  std::vector<std::string> found;
  for (const std::string& problem : ProblemTexts(report.problems)) {
    if (problem.find("left unassigned") != std::string::npos) found.push_back(problem);
  }
  return found;
}

const WindowReport& Window(const BootNodeReport& node, WindowKind kind) {
  return node.windows[static_cast<size_t>(kind)];
}

TEST(BarSizing, AllOnesReadBackGivesSizeAndFlags) {
  ResetSimulation();
  PciNodeSpec node =
      Endpoint("gpu", {Bar(0, BarKind::Memory32, 16 * kMiB),
                       Bar(1, BarKind::Memory64, 256 * kMiB, true), Bar(5, BarKind::Io, 128)});
  LayBarsAndWindows(0, 3, node);
  SimHardware& hw = Hardware();
  hw.WriteConfig32(0, 3, 0, 0, pci::kBaseAddress0, 0xFFFFFFFF);
  EXPECT_EQ(hw.PeekConfig32(0, 3, 0, 0, pci::kBaseAddress0), 0xFF000000u);
  hw.WriteConfig32(0, 3, 0, 0, BarOffset(1), 0xFFFFFFFF);
  hw.WriteConfig32(0, 3, 0, 0, BarOffset(2), 0xFFFFFFFF);
  EXPECT_EQ(hw.PeekConfig32(0, 3, 0, 0, BarOffset(1)), 0xF000000Cu);  // 64-bit, prefetchable
  EXPECT_EQ(hw.PeekConfig32(0, 3, 0, 0, BarOffset(2)), 0xFFFFFFFFu);
  hw.WriteConfig32(0, 3, 0, 0, BarOffset(5), 0xFFFFFFFF);
  EXPECT_EQ(hw.PeekConfig32(0, 3, 0, 0, BarOffset(5)), 0xFFFFFF81u);
  hw.WriteConfig32(0, 3, 0, 0, BarOffset(4), 0xFFFFFFFF);  // not implemented
  EXPECT_EQ(hw.PeekConfig32(0, 3, 0, 0, BarOffset(4)), 0u);
}

TEST(BarSizing, RefusesWhatNoBarCanBe) {
  EXPECT_EQ(BarsProblem({Bar(0, BarKind::Memory32, 3 * kMiB)}, PciKind::Endpoint),
            "BAR 0: size 3145728 is not a power of two");
  EXPECT_NE(BarsProblem({Bar(5, BarKind::Memory64, kMiB)}, PciKind::Endpoint), "");
  EXPECT_NE(BarsProblem({Bar(2, BarKind::Memory32, kMiB)}, PciKind::SwitchDownstream), "");
  EXPECT_NE(
      BarsProblem({Bar(0, BarKind::Memory64, kMiB), Bar(1, BarKind::Io, 16)}, PciKind::Endpoint),
      "");
  EXPECT_NE(BarsProblem({Bar(0, BarKind::Io, 512)}, PciKind::Endpoint), "");
  EXPECT_EQ(
      BarsProblem({Bar(0, BarKind::Memory64, kMiB), Bar(2, BarKind::Io, 16)}, PciKind::Endpoint),
      "");
}

// A root port without padding: its window holds the BARs below it, largest
// alignment first, rounded up to 1 MiB (memory) and 4 KiB (I/O).
TEST(Allocation, WindowPacksLargestAlignmentFirstAndRounds) {
  PciNodeSpec port = MakePciNode(
      PciKind::RootPort, 28, 0, "port", false,
      {Endpoint("nic", {Bar(0, BarKind::Memory32, 4 * kKiB), Bar(1, BarKind::Memory32, 1 * kMiB),
                        Bar(2, BarKind::Memory32, 64 * kKiB), Bar(3, BarKind::Io, 16),
                        Bar(4, BarKind::Io, 256)})});
  port.portNumber = 1;
  BootReport report = BootPlatform(BoardWith({port}), {});
  const BootNodeReport& root = NodeNamed(report, "port");
  const BootNodeReport& nic = NodeNamed(report, "nic");
  ASSERT_EQ(nic.bars.size(), 5u);
  // 1 MiB at 0, 64 KiB at 1 MiB, 4 KiB at 1 MiB + 64 KiB: 1092 KiB, so 2 MiB.
  EXPECT_EQ(Window(root, WindowKind::Memory).size, 2 * kMiB);
  EXPECT_EQ(Window(root, WindowKind::Memory).base, 0x20000000u);
  EXPECT_EQ(nic.bars[1].base, 0x20000000u);
  EXPECT_EQ(nic.bars[2].base, 0x20100000u);
  EXPECT_EQ(nic.bars[0].base, 0x20110000u);
  // 256 B then 16 B: one 4 KiB I/O window.
  EXPECT_EQ(Window(root, WindowKind::Io).size, 4 * kKiB);
  EXPECT_EQ(nic.bars[4].base, Window(root, WindowKind::Io).base);
  EXPECT_EQ(nic.bars[3].base, Window(root, WindowKind::Io).base + 256);
  EXPECT_EQ(Window(root, WindowKind::Prefetchable).size, 0u);

  // The registers say the same, as lspci decodes them.
  SimHardware& hw = Hardware();
  EXPECT_EQ(hw.PeekConfig16(0, 0, 28, 0, pci::kMemoryBase), 0x2000);
  EXPECT_EQ(hw.PeekConfig16(0, 0, 28, 0, pci::kMemoryLimit), 0x2010);
  EXPECT_EQ(hw.PeekConfig8(0, 0, 28, 0, pci::kIoBase), 0x20);
  EXPECT_EQ(hw.PeekConfig8(0, 0, 28, 0, pci::kIoLimit), 0x20);
  EXPECT_GT(
      hw.PeekConfig16(0, 0, 28, 0, pci::kPrefetchableMemoryBase) & pci::kMemoryWindowAddressMask,
      hw.PeekConfig16(0, 0, 28, 0, pci::kPrefetchableMemoryLimit));  // disabled
  EXPECT_EQ(hw.PeekConfig32(0, nic.bus, 0, 0, BarOffset(1)), 0x20000000u);
  EXPECT_EQ(hw.PeekConfig16(0, nic.bus, 0, 0, pci::kCommand) &
                (pci::kCommandMemorySpace | pci::kCommandIoSpace),
            pci::kCommandMemorySpace | pci::kCommandIoSpace);
}

// The integrated ports' padding asks for 64-bit granularity: prefetchable
// windows go above 4 GiB, unless the bridge decodes only 32 bits or the
// padding asks for 32-bit granularity.
TEST(Allocation, PrefetchableGoesAbove4GiBOnlyWhenPaddingAndBridgeAllow) {
  struct Case {
    const char* name;
    bool bridge64;
    uint8_t pmem64BitEnable;
    bool above4G;
  };
  for (const Case& c : {Case{"64-bit", true, 1, true}, Case{"32-bit bridge", false, 1, false},
                        Case{"32-bit granularity", true, 0, false}}) {
    PciNodeSpec tbt = MakePciNode(PciKind::RootPort, 7, 0, "TB0", true);
    tbt.prefetchable64 = c.bridge64;
    PlatformSpec platform = BoardWith({tbt});
    platform.saSetup.pmem64BitEnable = c.pmem64BitEnable;
    BootReport report = BootPlatform(platform, {});
    const WindowReport& pmem = Window(NodeNamed(report, "TB0"), WindowKind::Prefetchable);
    EXPECT_EQ(pmem.size, 512 * kMiB) << c.name;
    EXPECT_TRUE(pmem.assigned) << c.name;
    EXPECT_EQ(pmem.above4G, c.above4G) << c.name;
    // Below 4 GiB it follows the 256 MiB memory window.
    EXPECT_EQ(pmem.base, c.above4G ? 0x4000000000u : 0x30000000u) << c.name;
  }
}

// A hot-plug port's window holds at least its padding; what is found below
// it at boot counts towards that, and the padding's alignment is kept.
TEST(Allocation, PaddingIsTheLeastAWindowHoldsWithItsAlignment) {
  PlatformSpec platform =
      BoardWith({MakePciNode(PciKind::RootPort, 7, 0, "TB0", true,
                             {Endpoint("small", {Bar(0, BarKind::Memory32, 16 * kMiB)})}),
                 MakePciNode(PciKind::RootPort, 7, 1, "TB1", true,
                             {Endpoint("big", {Bar(0, BarKind::Memory32, 512 * kMiB)})})});
  platform.integratedPadding.records[0].memAlignBits = 28;  // 256 MiB
  BootReport report = BootPlatform(platform, {});
  const WindowReport& tb0 = Window(NodeNamed(report, "TB0"), WindowKind::Memory);
  const WindowReport& tb1 = Window(NodeNamed(report, "TB1"), WindowKind::Memory);
  EXPECT_EQ(tb0.size, 256 * kMiB);
  EXPECT_EQ(tb0.align, 256 * kMiB);
  EXPECT_EQ(tb1.size, 512 * kMiB);
  // TB1's 512 MiB BAR makes its window the most aligned: it is placed first.
  EXPECT_EQ(tb1.base, 0x20000000u);
  EXPECT_EQ(tb0.base, 0x40000000u);
  EXPECT_TRUE(AllocationProblems(report).empty());
}

// When the aperture runs out, the window that does not fit is left
// unassigned with the bytes it lacked; the others keep their windows.
TEST(Allocation, ApertureOverflowLeavesOnlyTheBridgeThatDoesNotFit) {
  auto port = [](uint8_t device, const char* name, uint64_t bytes) {
    PciNodeSpec node =
        MakePciNode(PciKind::RootPort, device, 0, name, false,
                    {Endpoint(std::string(name) + " device", {Bar(0, BarKind::Memory32, bytes)})});
    return node;
  };
  PlatformSpec platform =
      BoardWith({port(2, "A", 64 * kMiB), port(3, "B", 128 * kMiB), port(4, "C", 16 * kMiB)});
  platform.apertures[0].mem32 = {0x20000000, 0x27FFFFFF};  // 128 MiB
  BootReport report = BootPlatform(platform, {});
  // B (128 MiB aligned) goes first and fills the aperture; A lacks 64 MiB,
  // C then still lacks 16 MiB.
  EXPECT_TRUE(Window(NodeNamed(report, "B"), WindowKind::Memory).assigned);
  EXPECT_FALSE(Window(NodeNamed(report, "A"), WindowKind::Memory).assigned);
  EXPECT_EQ(Window(NodeNamed(report, "A"), WindowKind::Memory).missing, 64 * kMiB);
  EXPECT_FALSE(NodeNamed(report, "A device").bars[0].assigned);
  std::vector<std::string> problems = AllocationProblems(report);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0],
            "root bridge 0, 00:02.0 \"A\": memory window (64 MiB) left unassigned: the 32-bit "
            "memory aperture of root bridge 0 lacks 64 MiB");
  EXPECT_NE(problems[1].find("\"C\": memory window (16 MiB)"), std::string::npos);
  const ApertureUse& use = report.apertures[0][static_cast<size_t>(ApertureKind::Memory32)];
  EXPECT_EQ(use.used, 128 * kMiB);
  EXPECT_EQ(use.missing, 80 * kMiB);
  // The unassigned window is programmed closed.
  EXPECT_GT(Hardware().PeekConfig16(0, 0, 2, 0, pci::kMemoryBase),
            Hardware().PeekConfig16(0, 0, 2, 0, pci::kMemoryLimit));
}

TEST(Allocation, DefaultBoardFitsItsApertures) {
  BootReport report = BootPlatform(DefaultPlatform(), {});
  EXPECT_TRUE(report.problems.empty());
  const BootNodeReport& tb0 = NodeNamed(report, "Thunderbolt port 0");
  EXPECT_EQ(Window(tb0, WindowKind::Prefetchable).base, 0x4000000000u);
  // slot 1 holds the shares of the ports below its switch: 255 + 255 MiB for
  // bays 1 and 2, and 127 + 127 MiB behind the dock link.
  EXPECT_EQ(Window(NodeNamed(report, "slot 1"), WindowKind::Memory).size, 764 * kMiB);
}

}  // namespace
