// The most expensive configuration space built in code: every function of
// buses 0-254 a bridge to the next bus with a capability list of 48 entries,
// the last the PCI Express capability of a hot-plug downstream port. A
// request for a port on bus 254 searches down to bus 253, climbs every bus to
// bus 0 and counts every bus on the way back: it reads nearly its bound, and
// each register once. The bounds are the ones docs/robustness.md states
// (sim/hardware/read_bound.h).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sim/hardware/read_bound.h"
#include "sim/platform/platform.h"
#include "sim/platform/platform_firmware.h"
#include "tests/topology/answer_table.h"
#include "tests/topology/config_fixture.h"
#include "topology/bridge_search_memo.h"
#include "topology/padding_division.h"

namespace topology_test {
namespace {

constexpr uint8_t kLastBus = 254;
constexpr uint16_t kLastEntry = 0xFC;
// Any capability but PCI Express (this one is power management's).
constexpr uint8_t kOtherCapabilityId = 0x01;

void LayWorstCaseBridge(const Function& f) {
  AddBridge(f, kDownstreamPort, static_cast<uint8_t>(f.bus + 1), true);
  // The builder's PCI Express capability moves to the end of a list of
  // 48 entries.
  SimHardware::ConfigSpace& space =
      Hardware().AddFunction(f.rootBridge, f.bus, f.device, f.function);
  for (uint16_t i = 0; i < 0x3C; ++i) space[kLastEntry + i] = space[kCapabilityOffset + i];
  for (uint16_t offset = kCapabilityOffset; offset < kLastEntry; offset += 4) {
    space[offset] = kOtherCapabilityId;
    space[offset + pci::kCapabilityNext] = static_cast<uint8_t>(offset + 4);
  }
  space[kLastEntry + pci::kCapabilityNext] = 0;
}

class WorstCaseReads : public TopologyTest {
 protected:
  void SetUp() override {
    TopologyTest::SetUp();
    gAnswers.clear();
    for (uint32_t bus = 0; bus <= kLastBus; ++bus) {
      for (uint8_t device = 0; device < pci::kDevicesPerBus; ++device) {
        for (uint8_t function = 0; function < pci::kFunctionsPerDevice; ++function) {
          LayWorstCaseBridge({0, static_cast<uint8_t>(bus), device, function});
        }
      }
    }
  }

  // One request's division, its reads and how many of them were of a
  // register read before in it.
  uint64_t Request(HpcAddressKey key, uint64_t& repeated) {
    ResetBridgeSearchMemo();
    Hardware().SetRepeatCounting(true);
    Hardware().ForgetReadsSeen();
    const uint64_t reads = Hardware().ReadCount();
    const uint64_t repeats = Hardware().RepeatedReads();
    Four out = {0, 0, 0, 0};
    DividePaddingBehindSwitch(key, LookupAnswer, out.busCount, out.memSizeMb, out.pmemSizeMb,
                              out.ioSizeKb);
    repeated = Hardware().RepeatedReads() - repeats;
    return Hardware().ReadCount() - reads;
  }
};

TEST_F(WorstCaseReads, RequestsReadNearTheirBoundEachRegisterOnce) {
  Hardware().SetAccessLogging(false);
  const ConfigSpaceCounts counts = CountConfigSpace(0);
  EXPECT_EQ(counts.bridges, (kLastBus + 1u) * pci::kDevicesPerBus * pci::kFunctionsPerDevice);
  const uint64_t bound = RequestReadBound(counts);
  EXPECT_EQ(bound, 3720992u);

  uint64_t repeated = 0;
  const uint64_t first = Request(MakeHpcAddressKey(0, kLastBus, 0, 0), repeated);
  EXPECT_EQ(repeated, 0u);
  EXPECT_LE(first, bound);
  EXPECT_GE(first, bound * 97 / 100) << first;

  // A boot's second request starts afresh; the census it took is kept.
  const uint64_t second = Request(MakeHpcAddressKey(0, kLastBus, 1, 0), repeated);
  EXPECT_EQ(repeated, 0u);
  EXPECT_LE(first + second, BootReadBound(2, bound) - kEntryPointReads);
  std::printf("worst case: bound %llu, first request %llu, second %llu\n",
              static_cast<unsigned long long>(bound), static_cast<unsigned long long>(first),
              static_cast<unsigned long long>(second));
}

std::string WithCommas(uint64_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return digits;
}

// The bounds docs/robustness.md states, each as the header computes it.
TEST(StatedBounds, AreWhatTheBoundHeaderComputes) {
  std::ifstream file(std::string(HPCPAD_SOURCE_DIR) + "/docs/robustness.md");
  ASSERT_TRUE(file) << "docs/robustness.md";
  std::stringstream text;
  text << file.rdbuf();
  const std::string page = text.str();

  ConfigSpaceCounts every;
  every.answeringDevices = kDeviceSlotsPerSearch;
  every.answeringFunctions = kDeviceSlotsPerSearch * pci::kFunctionsPerDevice;
  every.bridgeClassFunctions = every.answeringFunctions;
  every.bridges = every.answeringFunctions;
  ConfigSpaceCounts codeBuilt;
  codeBuilt.answeringDevices = (kLastBus + 1u) * pci::kDevicesPerBus;
  codeBuilt.answeringFunctions = codeBuilt.answeringDevices * pci::kFunctionsPerDevice;
  codeBuilt.bridgeClassFunctions = codeBuilt.answeringFunctions;
  codeBuilt.bridges = codeBuilt.answeringFunctions;
  // The benchmark's two-port loop: an empty board (its chipset function) and
  // the two ports.
  ResetTopologyFloor();
  LayChipset(PlatformSpec{}.chipset);
  AddBridge({0, 254, 0, 0}, kDownstreamPort, 255, true);
  AddBridge({0, 255, 0, 0}, kDownstreamPort, 254, true);
  const uint64_t loop = RequestReadBound(CountConfigSpace(0));

  const std::string formula = WithCommas(kDeviceSlotsPerSearch) + " + " +
                              std::to_string(pci::kFunctionsPerDevice - 1) + " D + F + F6 + " +
                              std::to_string(kReadsPerBridge) + " B";
  for (const std::string& stated :
       {formula, WithCommas(kEntryPointReads) + " + N × (" + formula + ")",
        "**" + WithCommas(RequestReadBound(every)) + " reads**",
        "bound of " + WithCommas(RequestReadBound(codeBuilt)), "(bound " + WithCommas(loop) + ")",
        WithCommas(kEntryPointReads) + " + " + WithCommas(codeBuilt.bridges) + " × " +
            WithCommas(RequestReadBound(codeBuilt))}) {
    EXPECT_NE(page.find(stated), std::string::npos)
        << "docs/robustness.md does not state " << stated;
  }
}

}  // namespace
}  // namespace topology_test
