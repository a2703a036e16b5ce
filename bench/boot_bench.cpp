// A whole simulated boot: the platform laid into the simulated firmware and
// hardware, the driver's entry point, and the PCI bus enumerator model asking
// for padding at every hot-plug controller. Reports time per boot and the
// physical reads the driver makes per boot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "handoff/pch_root_ports.h"
#include "include/platform_layouts.h"
#include "sim/boot/boot.h"
#include "tests/sim/boot_fixture.h"

namespace {

PciNodeSpec HotPlugPort(uint8_t device, std::vector<PciNodeSpec> below) {
  return MakePciNode(PciKind::SwitchDownstream, device, 0, "", true, std::move(below));
}

// A switch whose downstream ports are all hot-plug capable; fill gives what
// lies below port i.
PciNodeSpec Switch(int ports, const std::function<std::vector<PciNodeSpec>(int)>& fill) {
  std::vector<PciNodeSpec> downstream;
  for (int i = 0; i < ports; ++i)
    downstream.push_back(HotPlugPort(static_cast<uint8_t>(i), fill(i)));
  return MakePciNode(PciKind::SwitchUpstream, 0, 0, "", false, std::move(downstream));
}

std::vector<PciNodeSpec> Drive(int) { return {MakePciNode(PciKind::Endpoint, 0, 0, "")}; }
std::vector<PciNodeSpec> Empty(int) { return {}; }

// Four switch levels: 4 ports, 4 below each, then two levels of two ports
// below the first port of each group: 36 hot-plug ports.
PciNodeSpec DeepTree() {
  auto level4 = [](int i) {
    return i == 0 ? std::vector<PciNodeSpec>{Switch(2, Drive)} : Drive(i);
  };
  auto level3 = [&](int i) {
    return i == 0 ? std::vector<PciNodeSpec>{Switch(2, level4)} : Drive(i);
  };
  auto level2 = [&](int) { return std::vector<PciNodeSpec>{Switch(4, level3)}; };
  return Switch(4, level2);
}

// Root bridge 0: the 24 PCH root ports (devices 0x1C, 0x1D, 0x1B, functions
// 0 to 7), all listed, each with 10 buses and a switch of four hot-plug
// ports (96 behind switches). Root bridge 1: SA root ports at 1/0, 1/1 and
// 1/2, hot-plug by their slots, each with 60 buses and a four-level tree
// (108 behind switches).
PlatformSpec LargePlatform() {
  PlatformSpec platform;
  platform.name = "large";
  platform.chipset.rootPortFunctionRegister = {0x3210, 0x7654, 0x3210, 0x7654, 0x3210, 0x7654};
  platform.pchSetup.present = true;
  platform.pchSetup.rootPortHotPlug.fill(1);
  platform.pchSetup.portBusCount.fill(10);
  platform.pchSetup.portMemSizeMb.fill(256);
  platform.pchSetup.portIoSizeKb.fill(4);
  platform.saSetup.present = true;
  platform.saSetup.portBusCount = {60, 60, 60, 0};
  platform.saSetup.portMemSizeMb = {2048, 2048, 2048, 0};
  platform.saSetup.portIoSizeKb = {16, 16, 16, 0};
  platform.saSetup.pmem64BitEnable = 1;
  // The function registers above give PCH root port i the function i mod 8.
  for (size_t index = 0; index < kPchSetupRootPortHotPlugCount; ++index) {
    const PchRootPortController& controller =
        PchRootPortControllerTable[index / kPortsPerRootPortController];
    PciNodeSpec port = MakePciNode(PciKind::RootPort, controller.Device,
                                   static_cast<uint8_t>(index % 8), "", true, {Switch(4, Drive)});
    port.portNumber = static_cast<uint8_t>(index + 1);
    platform.rootBridges[0].push_back(port);
  }
  for (uint8_t function = 0; function < 3; ++function) {
    platform.rootBridges[1].push_back(
        MakePciNode(PciKind::RootPort, 1, function, "", true, {DeepTree()}));
  }
  return platform;
}

// Hot-plug controllers at root ports (depth 0) or behind switches.
int CountHotPlug(const std::vector<BootNodeReport>& nodes, bool behindSwitches, int depth = 0) {
  int count = 0;
  for (const BootNodeReport& node : nodes) {
    if (node.hotPlugController && (depth > 0) == behindSwitches) ++count;
    count += CountHotPlug(node.children, behindSwitches, depth + 1);
  }
  return count;
}

int HighestBus(const std::vector<BootNodeReport>& nodes) {
  int highest = 0;
  for (const BootNodeReport& node : nodes) highest = std::max(highest, int{node.subordinateBus});
  return highest;
}

void BM_BootLargePlatform(benchmark::State& state) {
  const PlatformSpec platform = LargePlatform();
  BootReport report;
  for (auto _ : state) {
    report = BootPlatform(platform, {});
    benchmark::DoNotOptimize(report);
  }
  if (!report.error.empty() || !report.problems.empty()) {
    std::fprintf(stderr, "boot_bench: the large platform does not boot cleanly: %s\n",
                 report.error.empty() ? report.problems.front().c_str() : report.error.c_str());
    std::abort();
  }
  state.counters["configReads"] = static_cast<double>(report.configReads);
  state.counters["listedRootHpcs"] = static_cast<double>(report.rootHpcs.size());
  state.counters["hotPlugRootPorts"] =
      CountHotPlug(report.rootBridges[0], false) + CountHotPlug(report.rootBridges[1], false);
  state.counters["behindSwitches"] =
      CountHotPlug(report.rootBridges[0], true) + CountHotPlug(report.rootBridges[1], true);
  state.counters["lastBus0"] = HighestBus(report.rootBridges[0]);
  state.counters["lastBus1"] = HighestBus(report.rootBridges[1]);
}
// The least disturbed repetition, for machines shared with other work.
double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_BootLargePlatform)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// The switch hierarchy of the tests: one root port, two switches, four
// hot-plug ports behind them.
void BM_BootExampleHierarchy(benchmark::State& state) {
  const PlatformSpec platform = ExampleHierarchyPlatform();
  BootReport report;
  for (auto _ : state) {
    report = BootPlatform(platform, {});
    benchmark::DoNotOptimize(report);
  }
  state.counters["configReads"] = static_cast<double>(report.configReads);
}
BENCHMARK(BM_BootExampleHierarchy)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();
