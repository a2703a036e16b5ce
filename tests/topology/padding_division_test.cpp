#include "topology/padding_division.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/topology/config_fixture.h"
#include "topology/bridge_search.h"
#include "topology/topology_state.h"

namespace topology_test {
namespace {

const HpcAddressKey kRootPortKey = MakeHpcAddressKey(0, 0, 28, 4);
constexpr UINT32 kUntouchedRemainder = 77;

struct Four {
  UINT8 busCount;
  UINT16 memSizeMb;
  UINT16 pmemSizeMb;
  UINT8 ioSizeKb;
  bool operator==(const Four& o) const {
    return busCount == o.busCount && memSizeMb == o.memSizeMb && pmemSizeMb == o.pmemSizeMb &&
           ioSizeKb == o.ioSizeKb;
  }
};

void PrintTo(const Four& f, std::ostream* os) {
  *os << "{" << int{f.busCount} << ", " << f.memSizeMb << ", " << f.pmemSizeMb << ", "
      << int{f.ioSizeKb} << "}";
}

// The answers of ports above, as the padding requests would remember them.
std::map<HpcAddressKey, Four> gAnswers;

EFI_STATUS LookupAnswer(HpcAddressKey key, UINT8& busCount, UINT16& memSizeMb, UINT16& pmemSizeMb,
                        UINT8& ioSizeKb) {
  auto found = gAnswers.find(key);
  if (key != 0 && found != gAnswers.end()) {
    busCount = found->second.busCount;
    memSizeMb = found->second.memSizeMb;
    pmemSizeMb = found->second.pmemSizeMb;
    ioSizeKb = found->second.ioSizeKb;
  }
  return EFI_SUCCESS;
}

void StoreAnswer(HpcAddressKey key, const Four& answer) { gAnswers[key] = answer; }

// As the padding request calls it: all four 0 except for an I/O value the
// division must clear itself.
Four Divide(HpcAddressKey key) {
  Four out = {0, 0, 0, 9};
  DividePaddingBehindSwitch(key, LookupAnswer, out.busCount, out.memSizeMb, out.pmemSizeMb,
                            out.ioSizeKb);
  return out;
}

class PaddingDivisionTest : public TopologyTest {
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

class ShareBelowRootPortTest : public ::testing::TestWithParam<ShareCase> {
 protected:
  void SetUp() override {
    ResetTopologyFloor();
    gTopology.CarriedBusRemainder = kUntouchedRemainder;
  }
};

TEST_P(ShareBelowRootPortTest, DividesTheRootPortsAnswer) {
  const ShareCase& c = GetParam();
  AddExampleHierarchy();
  if (c.rootPortHasEntry) StoreAnswer(kRootPortKey, c.rootPort);

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 3, c.device, 0)), c.expected);
  EXPECT_EQ(gTopology.CarriedBusRemainder, c.remainder);
  EXPECT_EQ(gTopology.SwitchCensus[0].Bus != 0, c.censusTaken);
}

INSTANTIATE_TEST_SUITE_P(
    Example, ShareBelowRootPortTest,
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
TEST_F(PaddingDivisionTest, TwoSwitchesDescendFromTheRootPort) {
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
TEST_F(PaddingDivisionTest, DescentLevelGivesTheRemainderToTheRemainderPort) {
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
TEST_F(PaddingDivisionTest, BusWithoutCensusEntryGivesNothing) {
  AddBridge({0, 0, 28, 4}, kRootPort, 2, true);
  StoreAnswer(kRootPortKey, {32, 100, 300, 8});
  gTopology.SwitchCensus[0] = {0, 9, 0, 1, 0};

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 2, 0, 0)), (Four{0, 0, 0, 0}));
  EXPECT_EQ(gTopology.SwitchCensus[1].Bus, 0);
  EXPECT_EQ(gTopology.CarriedBusRemainder, kUntouchedRemainder);
}

TEST_F(PaddingDivisionTest, FullCensusGivesNothing) {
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
TEST_F(PaddingDivisionTest, BusWithoutHotPlugPortsSharesNothing) {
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

TEST_F(PaddingDivisionTest, PortWithNoBridgeAboveGetsNothing) {
  AddBridge({0, 9, 0, 0}, kDownstreamPort, 10, true);
  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 9, 0, 0)), (Four{0, 0, 0, 0}));
}

// 3:2.0 has nothing above it: the climb meets NoBridgeKey and ends there, at
// the cost of one pass more than finding 3:2.0 took, instead of climbing on
// from bus 0 for hundreds of passes.
TEST_F(PaddingDivisionTest, ClimbEndsAtNoBridge) {
  AddBridge({0, 3, 2, 0}, kDownstreamPort, 6, true);
  AddSecondSwitch();

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 7, 1, 0)), (Four{0, 0, 0, 0}));
  EXPECT_LT(Hardware().ReadCount(), 4u * 256 * 32);
}

// A parent on bus 0 that the policy does not answer (an integrated root port
// at device 7) and that has no answer: the descent fails at once.
TEST_F(PaddingDivisionTest, UnansweredRootPortOutsideThePolicyGivesNothing) {
  AddBridge({0, 0, 7, 0}, kRootPort, 3, true);
  AddBridge({0, 3, 0, 0}, kDownstreamPort, 4, true);

  EXPECT_EQ(Divide(MakeHpcAddressKey(0, 3, 0, 0)), (Four{0, 0, 0, 0}));
  EXPECT_EQ(gTopology.SwitchCensus[0].Bus, 0);
}

}  // namespace
}  // namespace topology_test
