#include "topology/bridge_search.h"

#include <gtest/gtest.h>

#include "tests/topology/config_fixture.h"
#include "topology/bridge_search_memo.h"

namespace topology_test {
namespace {

using BridgeSearch = TopologyTest;

constexpr uint64_t kDevicesOfOneRootBridge = 256 * 32;

TEST_F(BridgeSearch, ExampleHierarchy_PassesOverTheUpstreamPort) {
  AddExampleHierarchy();
  struct Case {
    uint8_t targetBus;
    HpcAddressKey expected;
  };
  const Case cases[] = {{3, MakeHpcAddressKey(0, 0, 28, 4)},
                        {2, MakeHpcAddressKey(0, 0, 28, 4)},
                        {4, MakeHpcAddressKey(0, 3, 0, 0)},
                        {6, MakeHpcAddressKey(0, 3, 2, 0)},
                        {7, NoBridgeKey}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindUpstreamBridge(0, c.targetBus), c.expected) << "bus " << int{c.targetBus};
  }
}

TEST_F(BridgeSearch, StackedUpstreamPorts_ArePassedOver) {
  AddBridge({0, 0, 28, 4}, kRootPort, 2);
  AddBridge({0, 2, 0, 0}, kUpstreamPort, 3);
  AddBridge({0, 3, 0, 0}, kUpstreamPort, 4);
  AddBridge({0, 4, 0, 0}, kUpstreamPort, 5);

  EXPECT_EQ(FindUpstreamBridge(0, 5), MakeHpcAddressKey(0, 0, 28, 4));
}

// Upstream ports whose buses lead round in a cycle answer NoBridgeKey after a
// pass per bus of the cycle, not after endless or hundreds of passes.
TEST_F(BridgeSearch, CycleOfUpstreamPorts_EndsWithNoBridge) {
  AddBridge({0, 5, 0, 0}, kUpstreamPort, 5);
  EXPECT_EQ(FindUpstreamBridge(0, 5), NoBridgeKey);

  AddBridge({0, 6, 0, 0}, kUpstreamPort, 7);
  AddBridge({0, 7, 0, 0}, kUpstreamPort, 6);
  Hardware().ClearAccessLog();
  uint64_t before = Hardware().ReadCount();
  EXPECT_EQ(FindUpstreamBridge(0, 6), NoBridgeKey);
  EXPECT_LT(Hardware().ReadCount() - before, 3 * kDevicesOfOneRootBridge);
}

// Bus, then device, then function: reversing any one order picks another of
// the four.
TEST_F(BridgeSearch, SeveralMatches_FirstInScanOrderWins) {
  AddBridge({0, 4, 0, 0}, kDownstreamPort, 9);
  AddBridge({0, 2, 6, 0}, kDownstreamPort, 9);
  AddBridge({0, 2, 5, 3}, kDownstreamPort, 9);
  AddBridge({0, 2, 5, 1}, kDownstreamPort, 9);

  EXPECT_EQ(FindUpstreamBridge(0, 9), MakeHpcAddressKey(0, 2, 5, 1));
}

TEST_F(BridgeSearch, EndpointType_IsNeverAnAnswer) {
  AddBridge({0, 1, 0, 0}, kEndpoint, 9);
  AddBridge({0, 1, 1, 0}, kEndpoint, 0);
  EXPECT_EQ(FindUpstreamBridge(0, 9), NoBridgeKey);
  EXPECT_EQ(FindUpstreamBridge(0, 0), NoBridgeKey);

  AddBridge({0, 3, 0, 0}, kDownstreamPort, 9);
  ResetBridgeSearchMemo();
  EXPECT_EQ(FindUpstreamBridge(0, 9), MakeHpcAddressKey(0, 3, 0, 0));
}

TEST_F(BridgeSearch, BridgeWithoutBusNumbers_AnswersBusZero) {
  AddBridge({0, 5, 2, 0}, kDownstreamPort, 0);
  EXPECT_EQ(FindUpstreamBridge(0, 0), MakeHpcAddressKey(0, 5, 2, 0));
}

TEST_F(BridgeSearch, AnswerOnHighBus_HasNothingAboveBit31) {
  AddBridge({0, 200, 3, 1}, kDownstreamPort, 201);
  EXPECT_EQ(FindUpstreamBridge(0, 201), 0xC8030100u);
}

TEST_F(BridgeSearch, TwoRootBridges_AreSearchedApart) {
  AddBridge({1, 0, 28, 0}, kRootPort, 3);
  EXPECT_EQ(FindUpstreamBridge(0, 3), NoBridgeKey);
  EXPECT_EQ(FindUpstreamBridge(1, 3), MakeHpcAddressKey(1, 0, 28, 0));
}

// Device ID 0xFFFF at function 0 hides the whole device; at another function
// only that function.
TEST_F(BridgeSearch, AbsentFunction_SkipsItsDeviceAtFunctionZeroElseItself) {
  AddBridge({0, 1, 4, 1}, kDownstreamPort, 9);
  Write16({0, 1, 4, 0}, pci::kDeviceId, pci::kAbsentDeviceId);
  EXPECT_EQ(FindUpstreamBridge(0, 9), NoBridgeKey);
  EXPECT_TRUE(LoadsWithin({0, 1, 4, 1}).empty());

  AddOtherFunction({0, 1, 4, 0});
  AddBridge({0, 1, 4, 3}, kDownstreamPort, 8);
  Write16({0, 1, 4, 3}, pci::kDeviceId, pci::kAbsentDeviceId);
  AddBridge({0, 1, 4, 5}, kDownstreamPort, 8);
  ResetBridgeSearchMemo();
  EXPECT_EQ(FindUpstreamBridge(0, 8), MakeHpcAddressKey(0, 1, 4, 5));
}

// A conventional bridge is the bridge above its secondary bus; its Device ID
// (here with 5 in bits 4-7) is never read as a port type.
TEST_F(BridgeSearch, ConventionalBridge_IsAnAnswer) {
  AddConventionalBridge({0, 3, 1, 0}, 4);
  Write16({0, 3, 1, 0}, pci::kDeviceId, 0x1250);
  AddBridge({0, 0, 28, 0}, kRootPort, 3);

  EXPECT_EQ(FindUpstreamBridge(0, 4), MakeHpcAddressKey(0, 3, 1, 0));
}

// An empty root bridge costs one Device ID read per device: nothing else is
// read where no function answers.
TEST_F(BridgeSearch, EmptyRootBridge_CostsOneReadPerDevice) {
  EXPECT_EQ(FindUpstreamBridge(0, 1), NoBridgeKey);
  EXPECT_EQ(Hardware().ReadCount(), kDevicesOfOneRootBridge);
  for (const PhysicalAccess& access : Hardware().AccessLog()) {
    ASSERT_EQ(access.address % SimHardware::kFunctionBytes, pci::kDeviceId);
    ASSERT_EQ(access.width, 16);
  }
}

}  // namespace
}  // namespace topology_test
