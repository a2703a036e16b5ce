// The memo held up against the search without it, on random configuration
// spaces: inconsistent ones included (two bridges with one secondary bus,
// bridges without bus numbers, endpoint-typed bridges, loops, capability
// lists that loop or point anywhere, devices hidden by an absent function 0,
// whole buses of bridges). Both must give the same answers, and the memo must
// never read more than the plain search, nor read a register of a function
// twice within one request.
#include "topology/bridge_search_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "tests/topology/answer_table.h"
#include "tests/topology/config_fixture.h"
#include "topology/bridge_search.h"
#include "topology/padding_division.h"
#include "topology/plain/plain_bridge_search.h"
#include "topology/topology_state.h"

namespace topology_test {
namespace {

constexpr int kSpaces = 300;

// Lays one random configuration space and remembers its bridges.
class RandomSpace {
 public:
  explicit RandomSpace(unsigned seed) : random_(seed) {
    // Bus numbers come from a small pool, so that secondary buses meet the
    // buses bridges sit on: chains, loops and doubles. Mostly low buses keep
    // the plain search's loops short.
    pool_ = {0};
    for (int i = 0; i < 6; ++i)
      pool_.push_back(static_cast<uint8_t>(Chance(10) ? Any(256) : 1 + Any(31)));
    if (Chance(60)) LaySwitches();
    if (Chance(40)) LayLoop();
    int functions = 1 + Any(20);
    for (int i = 0; i < functions; ++i) LayOne();
  }

  const std::vector<Function>& Bridges() const { return bridges_; }
  const std::vector<Function>& Loop() const { return loop_; }
  uint8_t PoolBus() { return pool_[Any(pool_.size())]; }
  int Any(size_t n) { return static_cast<int>(random_() % n); }
  bool Chance(int percent) { return Any(100) < percent; }

 private:
  void LayOne() {
    Function f = {static_cast<uint8_t>(Chance(10) ? 1 : 0), PoolBus(),
                  static_cast<uint8_t>(Chance(80) ? Any(4) : Any(32)),
                  static_cast<uint8_t>(Chance(50) ? 0 : Any(8))};
    uint8_t secondary = Chance(90) ? PoolBus() : static_cast<uint8_t>(Any(256));
    switch (Any(8)) {
      case 0:
        AddBridge(f, kRootPort, secondary, Chance(50));
        break;
      case 1:
        AddBridge(f, kUpstreamPort, secondary);
        break;
      case 2:
        AddBridge(f, kDownstreamPort, secondary, Chance(60));
        break;
      case 3:
        AddBridge(f, static_cast<uint8_t>(Any(16)), secondary, Chance(50));
        break;
      case 4:
        AddConventionalBridge(f, secondary);
        break;
      case 5:
        AddOtherFunction(f);
        return;
      case 6:
        // A device hidden by its function 0.
        Write16({f.rootBridge, f.bus, f.device, 0}, pci::kDeviceId, pci::kAbsentDeviceId);
        return;
      default:
        AddBridge(f, kDownstreamPort, secondary, true);
        ScrambleCapabilityList(f);
        break;
    }
    bridges_.push_back(f);
    if (Chance(3)) FillBus(f.rootBridge, f.bus);
  }

  // A consistent part to divide down through: a root port, then switches
  // whose upstream port sits on the bus below the port above, on the pool's
  // buses in turn (which other functions may take as well).
  void LaySwitches() {
    uint8_t root = static_cast<uint8_t>(Chance(50) ? 28 : Any(32));
    uint8_t below = pool_[1];
    AddBridge({0, 0, root, 0}, kRootPort, below, true);
    bridges_.push_back({0, 0, root, 0});
    for (size_t level = 2; level + 1 < pool_.size(); level += 2) {
      AddBridge({0, below, 0, 0}, kUpstreamPort, pool_[level]);
      bridges_.push_back({0, below, 0, 0});
      for (uint8_t port = 0; port < 1 + Any(3); ++port) {
        AddBridge({0, pool_[level], port, 0}, kDownstreamPort, pool_[level + 1], Chance(70));
        bridges_.push_back({0, pool_[level], port, 0});
      }
      below = pool_[level + 1];
    }
  }

  // Hot-plug downstream ports whose secondary buses lead round the pool's
  // last buses, some with a second port on their bus.
  void LayLoop() {
    size_t first = pool_.size() - 2 - Any(2);
    for (size_t i = first; i < pool_.size(); ++i) {
      uint8_t next = i + 1 < pool_.size() ? pool_[i + 1] : pool_[first];
      uint8_t device = static_cast<uint8_t>(8 + Any(4));
      AddBridge({0, pool_[i], device, 0}, kDownstreamPort, next, true);
      bridges_.push_back({0, pool_[i], device, 0});
      loop_.push_back({0, pool_[i], device, 0});
      if (Chance(50)) {
        AddBridge({0, pool_[i], 12, 0}, kDownstreamPort, PoolBus(), true);
        bridges_.push_back({0, pool_[i], 12, 0});
      }
    }
  }

  // A list pointer and entries anywhere in the first 256 bytes, low bits set
  // or not, which may loop, end early or run into the header.
  void ScrambleCapabilityList(const Function& f) {
    Write8(f, pci::kCapabilitiesPointer, static_cast<uint8_t>(Any(256)));
    for (int i = Any(6); i > 0; --i) {
      Write16(f, static_cast<uint16_t>(Any(64) * 4), static_cast<uint16_t>(random_()));
    }
  }

  // Every function of a bus a bridge, the secondary buses from the pool.
  void FillBus(uint8_t rootBridge, uint8_t bus) {
    for (uint8_t device = 0; device < pci::kDevicesPerBus; ++device) {
      for (uint8_t function = 0; function < pci::kFunctionsPerDevice; ++function) {
        Function f = {rootBridge, bus, device, function};
        AddBridge(f, static_cast<uint8_t>(Any(8)), PoolBus(), Chance(50));
        bridges_.push_back(f);
      }
    }
  }

  std::mt19937 random_;
  std::vector<uint8_t> pool_;
  std::vector<Function> bridges_;
  std::vector<Function> loop_;
};

// An answer as a padding request may have stored it; without buses (but
// with memory, which a descent still divides) at the chance given.
Four RandomAnswer(RandomSpace& space, int withoutBusesPercent) {
  return {static_cast<UINT8>(space.Chance(withoutBusesPercent) ? 0 : space.Any(256)),
          static_cast<UINT16>(space.Any(1000)), static_cast<UINT16>(space.Any(1000)),
          static_cast<UINT8>(space.Any(64))};
}

// The address of the first load of the log made a second time, 0 when none
// was: a request reads each register, an address at a width, once.
uint64_t RepeatedLoad(const std::vector<PhysicalAccess>& log) {
  std::set<std::pair<uint64_t, uint8_t>> seen;
  for (const PhysicalAccess& access : log) {
    if (!seen.insert({access.address, access.width}).second) return access.address;
  }
  return 0;
}

class SearchMemo : public TopologyTest {
 protected:
  void SetUp() override {
    TopologyTest::SetUp();
    gAnswers.clear();
  }

  void TearDown() override { UsePlainBridgeSearch(false); }

  // One search in either mode; adds its reads to reads.
  HpcAddressKey Search(bool plain, RootBridge rootBridge, uint8_t target, uint64_t& reads) {
    UsePlainBridgeSearch(plain);
    Hardware().ClearAccessLog();
    Hardware().SetAccessLogging(!plain);
    HpcAddressKey answer = FindUpstreamBridge(rootBridge, target);
    reads += Hardware().ReadCount();
    if (!plain) {
      const auto& log = Hardware().AccessLog();
      requestLoads_.insert(requestLoads_.end(), log.begin(), log.end());
    }
    return answer;
  }

  // Ends a request of the memo: none of its loads was made twice.
  void EndRequest(int seed) {
    EXPECT_EQ(RepeatedLoad(requestLoads_), 0u) << "seed " << seed;
    requestLoads_.clear();
  }

  // A padding request's division in either mode, from the same topology
  // state; what it leaves is in after.
  Four Divide(bool plain, HpcAddressKey key, uint64_t& reads, TopologyState& after) {
    const TopologyState before = gTopology;
    UsePlainBridgeSearch(plain);
    ResetBridgeSearchMemo();
    Hardware().SetAccessLogging(!plain);
    Hardware().ClearAccessLog();
    Four out = {0, 0, 0, 0};
    DividePaddingBehindSwitch(key, LookupAnswer, out.busCount, out.memSizeMb, out.pmemSizeMb,
                              out.ioSizeKb);
    reads = Hardware().ReadCount();
    if (!plain) EXPECT_EQ(RepeatedLoad(Hardware().AccessLog()), 0u) << std::hex << key;
    after = gTopology;
    gTopology = before;
    return out;
  }

  std::vector<PhysicalAccess> requestLoads_;
};

// Within one request (the memo reset once) targets of both root bridges in
// random order, the pool's buses often, each several times.
TEST_F(SearchMemo, RandomSpaces_AnswersAsPlainWithFewerReadsAndEachRegisterOnce) {
  for (int seed = 0; seed < kSpaces; ++seed) {
    ResetTopologyFloor();
    RandomSpace space(static_cast<unsigned>(seed));
    ResetBridgeSearchMemo();
    RootBridge memoRootBridge = 0;
    uint64_t plainReads = 0, memoReads = 0;
    for (int i = 0; i < 12; ++i) {
      RootBridge rootBridge = space.Chance(15) ? 1 : 0;
      uint8_t target = space.Chance(80) ? space.PoolBus() : static_cast<uint8_t>(space.Any(256));
      // The next request, or another root bridge, which starts the memo
      // afresh.
      bool newRequest = space.Chance(20);
      if (newRequest) ResetBridgeSearchMemo();
      if (newRequest || rootBridge != memoRootBridge) EndRequest(seed);
      memoRootBridge = rootBridge;
      HpcAddressKey plain = Search(true, rootBridge, target, plainReads);
      HpcAddressKey memo = Search(false, rootBridge, target, memoReads);
      ASSERT_EQ(memo, plain) << "seed " << seed << " root bridge " << int{rootBridge} << " bus "
                             << int{target};
    }
    EndRequest(seed);
    EXPECT_LE(memoReads, plainReads) << "seed " << seed;
  }
}

// Whole divisions: the ports climbed through hold random answers, many with
// no buses but with memory, which the descent divides down through every
// level of a loop.
TEST_F(SearchMemo, RandomDivisions_AnswerAsPlainWithFewerReadsEachRegisterOnce) {
  for (int seed = 0; seed < kSpaces; ++seed) {
    ResetTopologyFloor();
    gAnswers.clear();
    RandomSpace space(static_cast<unsigned>(seed) + 1000);
    for (const Function& f : space.Bridges()) {
      if (!space.Chance(f.bus == 0 ? 80 : 30)) continue;
      gAnswers[MakeHpcAddressKey(f.rootBridge, f.bus, f.device, f.function)] =
          RandomAnswer(space, 40);
    }
    for (const Function& f : space.Loop()) {
      if (space.Chance(50)) {
        gAnswers[MakeHpcAddressKey(f.rootBridge, f.bus, f.device, f.function)] =
            RandomAnswer(space, 100);
      }
    }
    gTopology.CarriedBusRemainder = 77;
    for (int i = 0; i < 3 && !space.Bridges().empty(); ++i) {
      const std::vector<Function>& from =
          !space.Loop().empty() && space.Chance(40) ? space.Loop() : space.Bridges();
      const Function& f = from[space.Any(from.size())];
      HpcAddressKey key = MakeHpcAddressKey(f.rootBridge, f.bus, f.device, f.function);
      if (f.bus == 0) continue;
      uint64_t plainReads = 0, memoReads = 0;
      TopologyState plainAfter = {}, memoAfter = {};
      Four plain = Divide(true, key, plainReads, plainAfter);
      Four memo = Divide(false, key, memoReads, memoAfter);
      ASSERT_EQ(memo, plain) << "seed " << seed << " key " << std::hex << key;
      EXPECT_EQ(memoAfter.CarriedBusRemainder, plainAfter.CarriedBusRemainder) << "seed " << seed;
      EXPECT_EQ(0, std::memcmp(memoAfter.SwitchCensus, plainAfter.SwitchCensus,
                               sizeof(plainAfter.SwitchCensus)))
          << "seed " << seed;
      EXPECT_LE(memoReads, plainReads) << "seed " << seed;
      // Later requests see what this one left, as in a boot.
      gTopology = memoAfter;
    }
  }
}

}  // namespace
}  // namespace topology_test

namespace topology_test {
namespace {

// A conventional bridge whose capability at 0x40 points to itself, on the bus
// of a hot-plug port and leading to it: the search walks its list, the
// census of the bus needs it again, and the walk ends at the entry it meets
// a second time. One read per register.
TEST_F(SearchMemo, SelfLoopedCapability_OneReadPerRegister) {
  AddBridge({0, 0, 28, 0}, kRootPort, 1, true);
  AddConventionalBridge({0, 1, 0, 0}, 1);
  Write8({0, 1, 0, 0}, pci::kStatus, pci::kStatusCapabilitiesList);
  Write8({0, 1, 0, 0}, pci::kCapabilitiesPointer, 0x40);
  Write16({0, 1, 0, 0}, 0x40, 0x4009);
  AddBridge({0, 1, 1, 0}, kDownstreamPort, 2, true);
  StoreAnswer(MakeHpcAddressKey(0, 0, 28, 0), {8, 64, 0, 4});
  uint64_t reads = 0;
  TopologyState after = {};
  Divide(false, MakeHpcAddressKey(0, 1, 1, 0), reads, after);
  std::set<std::pair<uint64_t, uint8_t>> registers;
  for (const PhysicalAccess& access : Hardware().AccessLog()) {
    registers.insert({access.address, access.width});
  }
  EXPECT_EQ(reads, registers.size());
  const std::vector<Load> walk = LoadsWithin({0, 1, 0, 0});
  EXPECT_EQ(std::count(walk.begin(), walk.end(), Load{0x40, 16}), 1);
}

}  // namespace
}  // namespace topology_test
