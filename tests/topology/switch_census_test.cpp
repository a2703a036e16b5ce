/*
 * Tests the census that summarises the bridges found on one bus of one root bridge, using the
 * simulated hardware of the fixture. Each test builds a hierarchy, asks GetSwitchCensusEntry for a
 * bus, then checks the returned index against the shared table in gTopology. IsRemainderPort reads
 * that same table, so the tests that use it make the census first.
 */
#include "topology/switch_census.h"

#include <gtest/gtest.h>

#include "tests/topology/config_fixture.h"
#include "topology/topology_state.h"

namespace topology_test {
namespace {

using SwitchCensus = TopologyTest;

void ExpectEntry(const SwitchCensusEntry& entry, uint8_t rootBridge, uint8_t bus,
                 uint8_t remainderDevice, uint8_t hotPlug, uint8_t other) {
  EXPECT_EQ(entry.RootBridge, rootBridge);
  EXPECT_EQ(entry.Bus, bus);
  EXPECT_EQ(entry.RemainderDevice, remainderDevice);
  EXPECT_EQ(entry.HotPlugPorts, hotPlug);
  EXPECT_EQ(entry.OtherPorts, other);
}

TEST_F(SwitchCensus, ExampleBus_IsCountedOnceAndReused) {
  AddExampleHierarchy();
  // The start value 7 differs from the expected 0, so the check shows that the call really wrote
  // the index.
  UINT8 index = 7;
  EXPECT_EQ(GetSwitchCensusEntry(0, 3, index), EFI_SUCCESS);
  EXPECT_EQ(index, 0);
  ExpectEntry(gTopology.SwitchCensus[0], 0, 3, 1, 2, 1);

  // A second request must be answered from the table: the read count stays the same and entry 1
  // stays free, which Bus 0 marks.
  uint64_t before = Hardware().ReadCount();
  index = 7;
  EXPECT_EQ(GetSwitchCensusEntry(0, 3, index), EFI_SUCCESS);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Hardware().ReadCount(), before);
  EXPECT_EQ(gTopology.SwitchCensus[1].Bus, 0);
}

TEST_F(SwitchCensus, RemainderPort_ComparesRootBridgeBusAndDeviceOnly) {
  AddExampleHierarchy();
  UINT8 index = 0;
  GetSwitchCensusEntry(0, 3, index);
  struct Case {
    HpcAddressKey key;
    bool expected;
  };
  // The function number takes no part in the match, so functions 0 and 1 of device 1 both count,
  // while another device, root bridge or bus does not.
  const Case cases[] = {
      {MakeHpcAddressKey(0, 3, 1, 0), true},  {MakeHpcAddressKey(0, 3, 1, 1), true},
      {MakeHpcAddressKey(0, 3, 0, 0), false}, {MakeHpcAddressKey(0, 3, 2, 0), false},
      {MakeHpcAddressKey(1, 3, 1, 0), false}, {MakeHpcAddressKey(0, 4, 1, 0), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsRemainderPort(c.key), c.expected) << std::hex << c.key;
  }
}

TEST_F(SwitchCensus, SameBusOnBothRootBridges_GetsTwoEntries) {
  AddExampleHierarchy();
  // Bus 3 exists under both root bridges, so an entry matched by bus number alone would return
  // index 0 twice. The port sits at function 2, yet the key with function 0 below still matches.
  AddBridge({1, 3, 5, 2}, kDownstreamPort, 4, true);
  UINT8 index0 = 9;
  UINT8 index1 = 9;
  GetSwitchCensusEntry(0, 3, index0);
  GetSwitchCensusEntry(1, 3, index1);

  EXPECT_EQ(index0, 0);
  EXPECT_EQ(index1, 1);
  ExpectEntry(gTopology.SwitchCensus[1], 1, 3, 5, 1, 0);
  EXPECT_TRUE(IsRemainderPort(MakeHpcAddressKey(1, 3, 5, 0)));
  EXPECT_FALSE(IsRemainderPort(MakeHpcAddressKey(0, 3, 5, 0)));
}

TEST_F(SwitchCensus, BusWithoutBridges_MakesNoEntry) {
  // A function that is no bridge leaves both the index and entry 0 untouched, so the next bus with
  // bridges still gets index 0.
  AddOtherFunction({0, 4, 0, 0});
  UINT8 index = 42;
  EXPECT_EQ(GetSwitchCensusEntry(0, 4, index), EFI_SUCCESS);
  EXPECT_EQ(index, 42);
  ExpectEntry(gTopology.SwitchCensus[0], 0, 0, 0, 0, 0);

  AddExampleHierarchy();
  GetSwitchCensusEntry(0, 3, index);
  EXPECT_EQ(index, 0);
}

// Neither a bridge without a PCI Express capability nor a slot without
// Hot-Plug Capable is a hot-plug port. The conventional bridge's header holds
// a Base Address Register where a capability at 0 would have its Slot
// Capabilities, here with bit 6 set.
TEST_F(SwitchCensus, ConventionalBridge_CountsAsOtherPort) {
  AddConventionalBridge({0, 3, 0, 0}, 4);
  Write16({0, 3, 0, 0}, pci::kSlotCapabilities, 0xFFFF);
  AddBridge({0, 3, 1, 0}, kDownstreamPort, 5, false);
  AddBridge({0, 3, 1, 7}, kDownstreamPort, 6, true);
  UINT8 index = 0;
  GetSwitchCensusEntry(0, 3, index);

  // Devices 0 and 1.0 are the two other ports and 1.7 is the single hot-plug port, which makes
  // device 1 the remainder device.
  ExpectEntry(gTopology.SwitchCensus[0], 0, 3, 1, 1, 2);
}

// With all 256 reachable entries taken, a new bus gets no entry, the index
// stays as it was and the unreachable entries stay free.
TEST_F(SwitchCensus, FullCensus_TakesNoFurtherBus) {
  for (UINT32 i = 0; i < kReachableCensusEntries; ++i) {
    // Bus numbers run from 1 to 255 because Bus 0 means a free entry. Index 254 becomes root
    // bridge 0, bus 255, and index 255 becomes root bridge 1, bus 1, the entry looked up at the
    // end.
    gTopology.SwitchCensus[i] = {static_cast<UINT8>(i / 255), static_cast<UINT8>(i % 255 + 1), 0, 1,
                                 0};
  }
  AddExampleHierarchy();
  // Clearing the log here limits the emptiness check below to the census calls: a full table has
  // to be noticed without touching the hardware.
  Hardware().ClearAccessLog();
  UINT8 index = 42;
  EXPECT_EQ(GetSwitchCensusEntry(1, 3, index), EFI_SUCCESS);
  EXPECT_EQ(index, 42);
  EXPECT_EQ(gTopology.SwitchCensus[kReachableCensusEntries].Bus, 0);
  EXPECT_FALSE(IsRemainderPort(MakeHpcAddressKey(1, 3, 0, 0)));
  EXPECT_TRUE(Hardware().AccessLog().empty());

  GetSwitchCensusEntry(1, 1, index);
  EXPECT_EQ(index, 255);
}

}  // namespace
}  // namespace topology_test
