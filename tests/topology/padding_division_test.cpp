#include "topology/padding_division.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/topology/answer_table.h"
#include "tests/topology/config_fixture.h"
#include "topology/bridge_search.h"
#include "topology/bridge_search_memo.h"
#include "topology/plain/plain_bridge_search.h"
#include "topology/topology_state.h"

namespace topology_test {
namespace {

const HpcAddressKey kRootPortKey = MakeHpcAddressKey(0, 0, 28, 4);
constexpr uint64_t kDevicesOfOneRootBridge = 256 * 32;
constexpr UINT32 kUntouchedRemainder = 77;

// As the padding request calls it: all four 0 except for an I/O value the
// division must clear itself.
Four Divide(HpcAddressKey key) {
  Four out = {0, 0, 0, 9};
  DividePaddingBehindSwitch(key, LookupAnswer, out.busCount, out.memSizeMb, out.pmemSizeMb,
                            out.ioSizeKb);
  return out;
}

class PaddingDivision : public TopologyTest {
 protected:
  void SetUp() override {
    TopologyTest::SetUp();
    gAnswers.clear();
    gTopology.CarriedBusRemainder = kUntouchedRemainder;
  }
};

// The ports of bus 3 in the example hierarchy (H = 2, O = 1) under the root
// port's answer.
struct ShareCase {
  const char* name;
  bool rootPortHasEntry;
  Four rootPort;
  uint8_t device;
  Four expected;
  UINT32 remainder;
  bool censusTaken;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

class ShareBelowRootPort : public ::testing::TestWithParam<ShareCase> {
 protected:
  void SetUp() override {
    ResetTopologyFloor();
    gAnswers.clear();
    gTopology.CarriedBusRemainder = kUntouchedRemainder;
  }
};

TEST_P(ShareBelowRootPort, ExampleBus_DividesTheRootPortsAnswer) {
  const ShareCase& c = GetParam();
  AddExampleHierarchy();
  if (c.rootPortHasEntry) StoreAnswer(kRootPortKey, c.rootPort);

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 3, c.device, 0)), c.expected);
  EXPECT_EQ(gTopology.CarriedBusRemainder, c.remainder);
  EXPECT_EQ(gTopology.SwitchCensus[0].Bus != 0, c.censusTaken);
}

INSTANTIATE_TEST_SUITE_P(
    Example, ShareBelowRootPort,
    ::testing::Values(
        ShareCase{"RemainderPort", true, {32, 100, 300, 8}, 1, {15, 49, 150, 4}, 1, true},
        ShareCase{"OtherHotPlugPort", true, {32, 100, 300, 8}, 0, {14, 49, 150, 4}, 1, true},
        ShareCase{"TooFewBusesForTheSwitch",
                  true,
                  {4, 100, 300, 8},
                  1,
                  {0, 49, 150, 4},
                  kUntouchedRemainder,
                  true},
        ShareCase{"EvenDivisionCarriesZero", true, {33, 0, 300, 8}, 1, {15, 0, 150, 4}, 0, true},
        ShareCase{"MemoryBelowOtherPorts", true, {32, 0, 300, 8}, 0, {14, 0, 150, 4}, 1, true},
        ShareCase{"RootPortWithoutEntry", false, {}, 1, {0, 0, 0, 0}, kUntouchedRemainder, false},
        ShareCase{"RootPortEntryWithoutBuses",
                  true,
                  {0, 100, 300, 8},
                  1,
                  {0, 100, 300, 8},
                  kUntouchedRemainder,
                  false}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return info.param.name; });

// The parent 3:2.0 has no answer: the climb finds the root port, the descent
// gives 3:2.0 its share (14, not the remainder port) and bus 7 divides that.
TEST_F(PaddingDivision, ParentWithoutAnswer_DescendsFromTheRootPort) {
  AddExampleHierarchy();
  AddSecondSwitch();
  StoreAnswer(kRootPortKey, {32, 100, 300, 8});

  Four parent = {0, 0, 0, 0};
  DivideDownFromAncestor(MakeHpcAddressKey(0, 3, 2, 0), LookupAnswer, parent.busCount,
                         parent.memSizeMb, parent.pmemSizeMb, parent.ioSizeKb);
  EXPECT_EQ(parent, (Four{14, 49, 150, 4}));
  EXPECT_EQ(gTopology.CarriedBusRemainder, kUntouchedRemainder);

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 7, 1, 0)), (Four{6, 24, 75, 2}));
  EXPECT_EQ(gTopology.CarriedBusRemainder, 0u);
  // The division only reads answers: the climbed-through port gets none.
  EXPECT_EQ(gAnswers.count(MakeHpcAddressKey(0, 3, 2, 0)), 0u);
}

// A level whose parent has 4 buses for H = 2 and O = 1: every port 0, the
// remainder port the whole remainder.
TEST_F(PaddingDivision, SmallParentInDescent_GivesTheRemainderToTheRemainderPort) {
  AddExampleHierarchy();
  StoreAnswer(kRootPortKey, {4, 100, 300, 8});
  struct Case {
    uint8_t device;
    UINT8 busCount;
  };
  for (const Case& c : {Case{1, 1}, Case{0, 0}, Case{2, 0}}) {
    Four out = {0, 0, 0, 0};
    DivideDownFromAncestor(MakeHpcAddressKey(0, 3, c.device, 0), LookupAnswer, out.busCount,
                           out.memSizeMb, out.pmemSizeMb, out.ioSizeKb);
    EXPECT_EQ(out, (Four{c.busCount, 49, 150, 4})) << "device " << int{c.device};
  }
}

// The bus of the port has no census entry of its own (nothing but the port's
// parent above it). Entry 0 holds another bus, whose counts must not be used.
TEST_F(PaddingDivision, BusWithoutCensusEntry_GivesNothing) {
  AddBridge({0, 0, 28, 4}, kRootPort, 2, true);
  StoreAnswer(kRootPortKey, {32, 100, 300, 8});
  gTopology.SwitchCensus[0] = {0, 9, 0, 1, 0};

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 2, 0, 0)), (Four{0, 0, 0, 0}));
  EXPECT_EQ(gTopology.SwitchCensus[1].Bus, 0);
  EXPECT_EQ(gTopology.CarriedBusRemainder, kUntouchedRemainder);
}

TEST_F(PaddingDivision, FullCensus_GivesNothing) {
  AddExampleHierarchy();
  StoreAnswer(kRootPortKey, {32, 100, 300, 8});
  for (UINT32 i = 0; i < kReachableCensusEntries; ++i) {
    gTopology.SwitchCensus[i] = {1, static_cast<UINT8>(i % 255 + 1), 0, 1, 0};
  }
  gTopology.SwitchCensus[255] = {0, 200, 0, 1, 0};

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 3, 1, 0)), (Four{0, 0, 0, 0}));
}

// Bus 3 with no hot-plug-capable port: nothing is divided by zero, nothing is
// shared out, and the carried remainder is not touched, both for a port on
// that bus and for a level of the descent through it.
TEST_F(PaddingDivision, BusWithoutHotPlugPorts_SharesNothing) {
  AddBridge({0, 0, 28, 4}, kRootPort, 2, true);
  AddBridge({0, 2, 0, 0}, kUpstreamPort, 3);
  AddBridge({0, 3, 0, 0}, kDownstreamPort, 4);
  AddBridge({0, 3, 2, 0}, kDownstreamPort, 6);
  AddSecondSwitch();
  StoreAnswer(kRootPortKey, {32, 100, 300, 8});

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 3, 0, 0)), (Four{0, 0, 0, 0}));
  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 7, 0, 0)), (Four{0, 0, 0, 0}));
  EXPECT_EQ(gTopology.CarriedBusRemainder, kUntouchedRemainder);
}

TEST_F(PaddingDivision, NoBridgeAbove_GivesNothing) {
  AddBridge({0, 9, 0, 0}, kDownstreamPort, 10, true);
  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 9, 0, 0)), (Four{0, 0, 0, 0}));
}

// 3:2.0 has nothing above it: the climb meets NoBridgeKey and ends there, at
// the cost of one pass more than finding 3:2.0 took, instead of climbing on
// from bus 0 for hundreds of passes.
TEST_F(PaddingDivision, ClimbMeetingNoBridge_EndsThere) {
  AddBridge({0, 3, 2, 0}, kDownstreamPort, 6, true);
  AddSecondSwitch();

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 7, 1, 0)), (Four{0, 0, 0, 0}));
  EXPECT_LT(Hardware().ReadCount(), 4u * 256 * 32);
}

// A parent on bus 0 that the policy does not answer (an integrated root port
// at device 7) and that has no answer: the descent fails at once.
TEST_F(PaddingDivision, UnansweredRootPortOutsideThePolicy_GivesNothing) {
  AddBridge({0, 0, 7, 0}, kRootPort, 3, true);
  AddBridge({0, 3, 0, 0}, kDownstreamPort, 4, true);

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 3, 0, 0)), (Four{0, 0, 0, 0}));
  EXPECT_EQ(gTopology.SwitchCensus[0].Bus, 0);
}

// Two hot-plug downstream ports on the last two buses whose secondary buses
// are each other's bus, as a plugged device can present them. The climb never
// finds an answer; it runs its 384 levels all the same, but after the first
// round of the loop the request's memo answers each search without a read.
class ClimbRoundALoop : public PaddingDivision {
 protected:
  void SetUp() override {
    PaddingDivision::SetUp();
    Hardware().SetAccessLogging(false);  // the search without the memo makes millions
    AddBridge({0, 254, 0, 0}, kDownstreamPort, 255, true);
    AddBridge({0, 255, 0, 0}, kDownstreamPort, 254, true);
  }

  // The division of key as one padding request makes it, with or without the
  // memo, from the same census and carried remainder; counts its reads.
  Four DivideAsRequest(HpcAddressKey key, bool plain, uint64_t& reads) {
    const TopologyState before = gTopology;
    UsePlainBridgeSearch(plain);
    ResetBridgeSearchMemo();
    uint64_t start = Hardware().ReadCount();
    Four out = Divide(key);
    reads = Hardware().ReadCount() - start;
    after_ = gTopology;
    gTopology = before;
    return out;
  }

  TopologyState after_ = {};
};

TEST_F(ClimbRoundALoop, TwoPortLoop_CostsAboutOneScan) {
  const HpcAddressKey port = MakeHpcAddressKey(0, 254, 0, 0);
  uint64_t plainReads = 0, memoReads = 0;
  const Four plain = DivideAsRequest(port, true, plainReads);
  Hardware().SetRepeatCounting(true);
  const Four memo = DivideAsRequest(port, false, memoReads);
  EXPECT_EQ(Hardware().RepeatedReads(), 0u);

  EXPECT_EQ(memo, (Four{0, 0, 0, 0}));
  EXPECT_EQ(memo, plain);
  // Nearly a scan of the root bridge per level without the memo; with it, one
  // scan and the census of the two buses.
  EXPECT_GT(plainReads, 3000000u);
  EXPECT_LT(memoReads, kDevicesOfOneRootBridge + 3 * 256) << memoReads;
}

// Port 255:0.0 holds an answer without buses but with memory, which the
// descent divides down through every level. With a second hot-plug port on
// bus 255 each round halves it, so after 384 levels nothing is left; had the
// climb stopped at the first bus it met again, the port would get half. With
// one port on bus 255 it passes through whole.
TEST_F(ClimbRoundALoop, LoopHoldingAnAnswer_GivesWhatEveryLevelGives) {
  struct Case {
    bool secondPortOnBus255;
    Four expected;
  };
  for (const Case& c : {Case{true, {0, 0, 0, 0}}, Case{false, {0, 100, 64, 8}}}) {
    if (c.secondPortOnBus255) AddBridge({0, 255, 1, 0}, kDownstreamPort, 9, true);
    StoreAnswer(MakeHpcAddressKey(0, 255, 0, 0), {0, 100, 64, 8});
    const HpcAddressKey port = MakeHpcAddressKey(0, 254, 0, 0);
    uint64_t plainReads = 0, memoReads = 0;
    const Four plain = DivideAsRequest(port, true, plainReads);
    const Four memo = DivideAsRequest(port, false, memoReads);
    EXPECT_EQ(memo, c.expected) << "second port " << c.secondPortOnBus255;
    EXPECT_EQ(memo, plain);
    EXPECT_LT(memoReads, plainReads / 100);
    ResetTopologyFloor();
    SetUp();
  }
}

}  // namespace
}  // namespace topology_test