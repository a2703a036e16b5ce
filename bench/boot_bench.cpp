// A whole simulated boot: the platform laid into the simulated firmware and
// hardware, the driver's entry point, and the PCI bus enumerator model asking
// for padding at every hot-plug controller. Reports time per boot and the
// physical reads the driver makes per boot. Before the timings it prints the
// reads of every example board, the large board and one request at a loop of
// two ports, with the bridge search's memo and without it, and the large
// board's host time with both. With --markdown it prints those figures as
// the docs' tables instead, and runs no benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "handoff/pch_root_ports.h"
#include "handoff/root_ports.h"
#include "include/efi_pci_hot_plug_init.h"
#include "include/hpc_types.h"
#include "include/platform_layouts.h"
#include "sim/boot/boot.h"
#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"
#include "sim/hardware/read_bound.h"
#include "sim/platform/default_platform.h"
#include "sim/platform/pci_function.h"
#include "tests/sim/boot_fixture.h"
#include "tools/platform/platform_file.h"
#include "topology/bridge_search.h"
#include "topology/config_access.h"
#include "topology/plain/plain_bridge_search.h"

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
  // Amounts that the default apertures hold once the windows are assigned;
  // the driver's reads do not depend on them.
  platform.pchSetup.portMemSizeMb.fill(64);
  platform.saSetup.present = true;
  platform.saSetup.portBusCount = {60, 60, 60, 0};
  platform.saSetup.portMemSizeMb = {128, 128, 128, 0};
  platform.saSetup.pmem64BitEnable = 1;
  // The function registers above give PCH root port i the function i mod 8.
  for (size_t index = 0; index < kPchSetupRootPortHotPlugCount; ++index) {
    PciNodeSpec port =
        MakePciNode(PciKind::RootPort, kRootPorts.PchDevices[index / kPchRootPortsPerDevice],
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

// The search in effect from the entry point on: ResetSimulation at the start
// of a boot restores the memo, so the choice is made after it.
BootOptions SearchOptions(bool plain) {
  BootOptions options;
  options.beforeEntry = [plain](std::string*) {
    UsePlainBridgeSearch(plain);
    return true;
  };
  return options;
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

// Argument 1: without the bridge search's memo.
void BM_BootLargePlatform(benchmark::State& state) {
  const PlatformSpec platform = LargePlatform();
  const bool plain = state.range(0) != 0;
  const BootOptions options = SearchOptions(plain);
  state.SetLabel(plain ? "plain search" : "memo");
  BootReport report;
  for (auto _ : state) {
    report = BootPlatform(platform, options);
    benchmark::DoNotOptimize(report);
  }
  if (!report.error.empty() || !report.problems.empty()) {
    std::fprintf(
        stderr, "boot_bench: the large platform does not boot cleanly: %s\n",
        report.error.empty() ? report.problems.front().Text().c_str() : report.error.c_str());
    std::abort();
  }
  state.counters["configReads"] = static_cast<double>(report.configReads);
  state.counters["requestsMs"] = static_cast<double>(report.paddingRequestNanoseconds) / 1e6;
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

BENCHMARK(BM_BootLargePlatform)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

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

uint64_t BootReads(const PlatformSpec& platform, bool plain) {
  BootReport report = BootPlatform(platform, SearchOptions(plain));
  if (!report.error.empty()) {
    std::fprintf(stderr, "boot_bench: %s: %s\n", platform.name.c_str(), report.error.c_str());
    std::exit(1);
  }
  return report.configReads;
}

// Two hot-plug downstream ports on buses 254 and 255 whose secondary buses are
// each other's bus, as a plugged device can present them, on an empty board;
// the reads of one request for the first. No enumerator reaches them, so the
// request is made by hand after the boot.
uint64_t LoopRequestReads(bool plain) {
  PlatformSpec platform;
  platform.name = "two-port loop";
  BootOptions options = SearchOptions(plain);
  options.beforeEntry = [plain](std::string*) {
    UsePlainBridgeSearch(plain);
    PciFunctionRegisters port = PciToPciBridge();
    port.pciExpress = true;
    port.portType = pci::kPortTypeDownstream;
    port.slotImplemented = true;
    port.slotCapabilities = pci::kSlotHotPlugCapable;
    LayPciFunction(0, 254, 0, 0, port);
    SetBridgeBusNumbers(0, 254, 0, 0, 254, 255, 255);
    LayPciFunction(0, 255, 0, 0, port);
    SetBridgeBusNumbers(0, 255, 0, 0, 255, 254, 254);
    return true;
  };
  BootPlatform(platform, options);
  auto* protocol = static_cast<EFI_PCI_HOT_PLUG_INIT_PROTOCOL*>(
      Firmware().FindInstalledProtocol(EFI_PCI_HOT_PLUG_INIT_PROTOCOL_GUID));
  // PciRoot(0x0)/Pci(0x0,0x0), as the enumerator would name the port.
  std::vector<uint8_t> path = {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0x00, 0x00, 0x00,
                               0x00, 0x01, 0x01, 0x06, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0x04, 0x00};
  EFI_HPC_STATE state = 0;
  VOID* padding = nullptr;
  EFI_HPC_PADDING_ATTRIBUTES attributes = EfiPaddingPciBus;
  const uint64_t before = Hardware().ReadCount();
  protocol->GetResourcePadding(protocol, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()),
                               MakeHpcAddressKey(0, 254, 0, 0), &state, &padding, &attributes);
  const uint64_t reads = Hardware().ReadCount() - before;
  Firmware().SystemTable()->BootServices->FreePool(padding);
  return reads;
}

struct NamedPlatform {
  std::string name;
  PlatformSpec platform;
};

std::vector<NamedPlatform> ExampleBoards() {
  std::vector<NamedPlatform> boards = {{"built-in default board", DefaultPlatform()}};
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(HPCPAD_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    NamedPlatform board = {"examples/" + file.filename().string(), {}};
    std::string error;
    if (!LoadPlatformFile(file.string(), &board.platform, &error)) {
      std::fprintf(stderr, "boot_bench: %s\n", error.c_str());
      std::exit(1);
    }
    boards.push_back(std::move(board));
  }
  boards.push_back({"large board (231 requests)", LargePlatform()});
  return boards;
}

// One row of the configuration-read table: a board's reads per boot (or the
// loop's one request) with each search.
struct ReadRow {
  std::string name;
  uint64_t plain = 0;
  uint64_t memo = 0;

  double MemoPercent() const { return plain == 0 ? 100.0 : 100.0 * memo / plain; }
};

// The large board's host time, in milliseconds, each the fastest of runs:
// a whole boot, and the time inside the driver's padding requests alone.
struct HostTimes {
  double bootMs = 0;
  double requestsMs = 0;
  uint64_t reads = 0;     // the driver's configuration reads in one boot
  uint64_t requests = 0;  // its padding requests: one per hot-plug controller

  // Host time inside the requests per configuration read, in nanoseconds.
  double RequestNanosecondsPerRead() const { return reads == 0 ? 0 : requestsMs * 1e6 / reads; }
};

HostTimes FastestHostTimes(const PlatformSpec& platform, bool plain, int runs) {
  HostTimes fastest;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    BootReport report = BootPlatform(platform, SearchOptions(plain));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const double requestsMs = static_cast<double>(report.paddingRequestNanoseconds) / 1e6;
    if (run == 0 || took.count() < fastest.bootMs) fastest.bootMs = took.count();
    if (run == 0 || requestsMs < fastest.requestsMs) fastest.requestsMs = requestsMs;
    fastest.reads = report.configReads;
    fastest.requests = 0;
    for (const auto& bridge : report.rootBridges) {
      fastest.requests += CountHotPlug(bridge, false) + CountHotPlug(bridge, true);
    }
  }
  return fastest;
}

// The host time of one configuration read and nothing else, in nanoseconds:
// the Device ID of function 0 of every device of the large board's root
// bridge 0, through the driver's own read, as a scan reads the devices that
// do not answer (most of them). The fastest of runs sweeps of the whole root
// bridge. Neither search can serve a read for less.
double ReadNanoseconds(int runs) {
  BootPlatform(LargePlatform(), {});
  double fastest = 0;
  for (int run = 0; run < runs; ++run) {
    UINT32 answering = 0;
    const auto start = std::chrono::steady_clock::now();
    for (UINT32 bus = 0; bus < pci::kBusesPerRootBridge; ++bus) {
      for (UINT32 device = 0; device < pci::kDevicesPerBus; ++device) {
        ConfigAddress function =
            FunctionConfigAddress(0, static_cast<UINT8>(bus), static_cast<UINT8>(device), 0);
        if (ReadConfig16(function, pci::kDeviceId) != pci::kAbsentDeviceId) ++answering;
      }
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(answering);
    const double perRead = took.count() / (pci::kBusesPerRootBridge * pci::kDevicesPerBus);
    if (run == 0 || perRead < fastest) fastest = perRead;
  }
  return fastest;
}

// The bound of one request (sim/hardware/read_bound.h) when every one of a
// root bridge's functions is a PCI-to-PCI bridge.
uint64_t EveryFunctionABridgeBound() {
  ConfigSpaceCounts counts;
  counts.answeringDevices = kDeviceSlotsPerSearch;
  counts.answeringFunctions = kDeviceSlotsPerSearch * pci::kFunctionsPerDevice;
  counts.bridgeClassFunctions = counts.answeringFunctions;
  counts.bridges = counts.answeringFunctions;
  return RequestReadBound(counts);
}

// Everything printed before the timings: the configuration reads with the
// plain search and with the memo, side by side, the bounds docs/robustness.md
// states, and the large board's host time with both.
struct Figures {
  std::vector<ReadRow> reads;
  uint64_t loopBound = 0;
  uint64_t everyFunctionABridgeBound = 0;
  HostTimes plain;
  HostTimes memo;
  double readAloneNanoseconds = 0;
};

Figures MeasureFigures() {
  Figures figures;
  for (const NamedPlatform& board : ExampleBoards()) {
    figures.reads.push_back(
        {board.name, BootReads(board.platform, true), BootReads(board.platform, false)});
  }
  const uint64_t loopMemo = LoopRequestReads(false);
  figures.loopBound = RequestReadBound(CountConfigSpace(0));
  figures.reads.push_back({"two-port loop, one request", LoopRequestReads(true), loopMemo});
  figures.everyFunctionABridgeBound = EveryFunctionABridgeBound();
  const PlatformSpec large = LargePlatform();
  figures.memo = FastestHostTimes(large, false, 10);
  figures.plain = FastestHostTimes(large, true, 10);
  figures.readAloneNanoseconds = ReadNanoseconds(10);
  return figures;
}

void PrintFigures(const Figures& figures) {
  std::printf("%-34s %12s %12s %10s\n", "configuration reads", "plain", "memo", "memo/plain");
  for (const ReadRow& row : figures.reads) {
    std::printf("%-34s %12llu %12llu %9.1f%%\n", row.name.c_str(),
                static_cast<unsigned long long>(row.plain),
                static_cast<unsigned long long>(row.memo), row.MemoPercent());
  }
  std::printf("\ntwo-port loop: bound of one request %llu\n",
              static_cast<unsigned long long>(figures.loopBound));
  std::printf("bound of one request, every function a bridge: %llu\n",
              static_cast<unsigned long long>(figures.everyFunctionABridgeBound));
  const HostTimes& plain = figures.plain;
  const HostTimes& memo = figures.memo;
  std::printf(
      "large board host time inside the padding requests (fastest of 10): plain %.2f ms, "
      "memo %.2f ms, memo/plain %.2f\n",
      plain.requestsMs, memo.requestsMs, memo.requestsMs / plain.requestsMs);
  std::printf(
      "large board host time per whole boot (fastest of 10): plain %.1f ms, memo %.1f ms, "
      "memo/plain %.2f\n",
      plain.bootMs, memo.bootMs, memo.bootMs / plain.bootMs);
  std::printf(
      "large board host time inside the padding requests per driver read: plain %.2f ns, "
      "memo %.2f ns; one configuration read alone (fastest of 10 sweeps): %.2f ns\n\n",
      plain.RequestNanosecondsPerRead(), memo.RequestNanosecondsPerRead(),
      figures.readAloneNanoseconds);
  std::fflush(stdout);
}

// 1521265 as "1,521,265".
std::string WithThousands(uint64_t value) {
  std::string digits = std::to_string(value);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// The configuration reads and the host times as the tables the docs show,
// each after the marker line that docs/robustness.md and bench/README.md put
// before it: scripts/check_bench_figures.sh compares the docs' read table
// with this one, and with --write puts both tables in.
void PrintFiguresMarkdown(const Figures& figures) {
  std::printf("<!-- boot_bench --markdown: configuration reads -->\n");
  std::printf("| board | plain search | memo | memo / plain |\n|---|---:|---:|---:|\n");
  for (const ReadRow& row : figures.reads) {
    const bool file = row.name.rfind("examples/", 0) == 0;
    std::printf("| %s | %s | %s | %.1f%% |\n", (file ? "`" + row.name + "`" : row.name).c_str(),
                WithThousands(row.plain).c_str(), WithThousands(row.memo).c_str(),
                row.MemoPercent());
  }
  std::printf("\n");
  const HostTimes& plain = figures.plain;
  const HostTimes& memo = figures.memo;
  std::printf("<!-- boot_bench --markdown: host time -->\n");
  std::printf(
      "| large board, host time (fastest of 10 boots) | plain search | memo | memo / plain |\n"
      "|---|---:|---:|---:|\n");
  std::printf("| inside the %llu padding requests | %.2f ms | %.2f ms | %.2f |\n",
              static_cast<unsigned long long>(memo.requests), plain.requestsMs, memo.requestsMs,
              memo.requestsMs / plain.requestsMs);
  std::printf("| whole boot | %.1f ms | %.1f ms | %.2f |\n", plain.bootMs, memo.bootMs,
              memo.bootMs / plain.bootMs);
  std::printf("| inside the requests, per driver read | %.2f ns | %.2f ns | %.2f |\n",
              plain.RequestNanosecondsPerRead(), memo.RequestNanosecondsPerRead(),
              memo.RequestNanosecondsPerRead() / plain.RequestNanosecondsPerRead());
  std::printf("| one configuration read alone (fastest of 10 sweeps) | %.2f ns | %.2f ns | |\n",
              figures.readAloneNanoseconds, figures.readAloneNanoseconds);
  // The memo's reads at that cost are the least its requests can take.
  const double readsAloneMs = memo.reads * figures.readAloneNanoseconds / 1e6;
  std::printf("| the memo's reads alone, at that cost | | %.2f ms | %.2f |\n", readsAloneMs,
              readsAloneMs / plain.requestsMs);
  // What a search spends per read on everything but the read itself, and
  // what the memo could spend so at half the plain search's time.
  const double plainBeyond = plain.RequestNanosecondsPerRead() - figures.readAloneNanoseconds;
  const double memoBeyond = memo.RequestNanosecondsPerRead() - figures.readAloneNanoseconds;
  std::printf("| per driver read, beyond the read itself | %.2f ns | %.2f ns | %.2f |\n",
              plainBeyond, memoBeyond, memoBeyond / plainBeyond);
  const double halfAllows =
      memo.reads == 0 ? 0 : plain.requestsMs * 1e6 / 2 / memo.reads - figures.readAloneNanoseconds;
  std::printf("| the same, at half the plain search's time | | %.2f ns | %.2f |\n", halfAllows,
              halfAllows / plainBeyond);
}

// Removes --markdown from the arguments, which the benchmark library would
// refuse; true when it was there.
bool TakeMarkdownFlag(int& argc, char** argv) {
  bool found = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--markdown") {
      found = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (TakeMarkdownFlag(argc, argv)) {
    PrintFiguresMarkdown(MeasureFigures());
    return 0;
  }
  PrintFigures(MeasureFigures());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
