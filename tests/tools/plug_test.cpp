// --plug against hand-worked figures: every example device in the default
// board's hot-plug ports, a hot-add that exactly fills a reserve and one that
// misses by 1 MiB, and the refusals of bad device files and arguments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/boot/resources.h"
#include "sim/platform/default_platform.h"
#include "tests/tools/command_run.h"
#include "tools/commands/commands.h"
#include "tools/fit/device_file.h"
#include "tools/platform/platform_file.h"

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
const std::string kDevices = std::string(HPCPAD_SOURCE_DIR) + "/examples/devices/";

constexpr int kAllFit = 0;
constexpr int kNotAllFit = 3;  // as a report with problems: the whole report, then status 3

nlohmann::json PlugJson(const std::vector<std::string>& plugs, int status) {
  std::vector<std::string> args = {"--json"};
  for (const std::string& plug : plugs) args.insert(args.end(), {"--plug", plug});
  CommandRun run = Simulate(args);
  EXPECT_EQ(run.status, status) << run.err;
  return nlohmann::json::parse(run.out);
}

// ctest runs each case in a process of its own, all at once: every process
// writes its own files.
std::string WriteTemp(const std::string& name, const std::string& text) {
  std::string dir = ::testing::TempDir() + "/plug-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string path = dir + "/" + name;
  std::ofstream(path) << text;
  return path;
}

constexpr uint64_t kNeedMinusReserve = ~uint64_t{0};

// need and reserve of buses, memory, prefetchable and I/O; a reserve that
// misses has missesBy = need - reserve here (every window base is aligned)
// unless the figures say otherwise.
struct Figures {
  uint64_t need, reserve;
  uint64_t missesBy = kNeedMinusReserve;
};

struct PlugCase {
  const char* name;
  const char* port;
  const char* device;
  Figures buses, memory, prefetchable, io;
  bool fits;
};

void PrintTo(const PlugCase& c, std::ostream* os) { *os << c.name; }

const PlugCase kExamplePlugs[] = {
    // Switch, downstream port: 1 + 2 buses. 16 MiB + 16 KiB of memory in a
    // 1 MiB granular window: 17 MiB. 256 + 32 MiB prefetchable. The 128-byte
    // I/O BAR needs a 4 KiB window, which an override never reserves: it is
    // optional and left unassigned.
    {"EgpuAtThunderbolt",
     "Thunderbolt port 0",
     "egpu.json",
     {3, 32},
     {17 * kMiB, 256 * kMiB},
     {288 * kMiB, 512 * kMiB},
     {4 * kKiB, 0},
     true},
    // The setup fields give a PCH or SA root port no prefetchable memory:
    // the 288 MiB go to the memory window, as operating systems place them,
    // and 17 + 288 MiB miss the 256 MiB there by 49 MiB.
    {"EgpuAtPegSlot",
     "PEG slot",
     "egpu.json",
     {3, 16},
     {305 * kMiB, 256 * kMiB},
     {288 * kMiB, 0, 49 * kMiB},
     {4 * kKiB, 4 * kKiB},
     false},
    {"EgpuBehindSwitch",
     "bay 1",
     "egpu.json",
     {3, 22},
     {305 * kMiB, 255 * kMiB},
     {288 * kMiB, 0, 50 * kMiB},
     {4 * kKiB, 4 * kKiB},
     false},
    // Switch and four downstream ports: 6 buses. USB 1 MiB, Ethernet 2 MiB
    // (1 MiB + 16 KiB), NVMe 1 MiB, the empty Thunderbolt port nothing.
    {"DockAtThunderbolt",
     "00:07.1",
     "dock.json",
     {6, 32},
     {4 * kMiB, 256 * kMiB},
     {0, 512 * kMiB},
     {0, 0},
     true},
    {"DockBehindTwoSwitches",
     "dock bay 4",
     "dock.json",
     {6, 10},
     {4 * kMiB, 127 * kMiB},
     {0, 0},
     {0, 4 * kKiB},
     true},
    // Ten bridges: 11 buses; the second dock's 4 MiB in the first's
    // Thunderbolt port.
    {"DockChainAtSlotBay",
     "bay 2",
     "dock-chain.json",
     {11, 23},
     {8 * kMiB, 255 * kMiB},
     {0, 0},
     {0, 4 * kKiB},
     true},
    // The M.2 slot has 8 buses: enough for one dock (6), not for a chain (11).
    {"DockChainAtM2Slot",
     "M.2 hot-plug slot",
     "dock-chain.json",
     {11, 8},
     {8 * kMiB, 64 * kMiB},
     {0, 0},
     {0, 0},
     false},
    // A BAR straight in the port's window: no rounding.
    {"NvmeAtM2Slot", "00:1D.0", "nvme.json", {1, 8}, {16 * kKiB, 64 * kMiB}, {0, 0}, {0, 0}, true},
    {"NvmeAtChassisSlot",
     "chassis slot",
     "nvme.json",
     {1, 21},
     {16 * kKiB, 511 * kMiB},
     {0, 0},
     {0, 0},
     true},
};

class ExamplePlugTest : public ::testing::TestWithParam<PlugCase> {};

void ExpectFigures(const nlohmann::json& verdict, Figures figures, const char* what) {
  EXPECT_EQ(verdict["need"], figures.need) << what;
  EXPECT_EQ(verdict["reserve"], figures.reserve) << what;
  // A need of optional BARs only fits, what cannot be placed left out.
  bool fits = figures.need <= figures.reserve || verdict["optional"] == true;
  EXPECT_EQ(verdict["fits"], fits) << what;
  uint64_t missesBy = figures.missesBy != kNeedMinusReserve ? figures.missesBy
                      : fits                                ? 0
                                                            : figures.need - figures.reserve;
  EXPECT_EQ(verdict["missesBy"], missesBy) << what;
}

TEST_P(ExamplePlugTest, VerdictMatchesHandWorkedFigures) {
  const PlugCase& c = GetParam();
  nlohmann::json report =
      PlugJson({std::string(c.port) + "=" + kDevices + c.device}, c.fits ? kAllFit : kNotAllFit);
  ASSERT_EQ(report["plugs"].size(), 1u);
  const nlohmann::json& plug = report["plugs"][0];
  ExpectFigures(plug["buses"], c.buses, "buses");
  ExpectFigures(plug["memory"], c.memory, "memory");
  ExpectFigures(plug["prefetchable"], c.prefetchable, "prefetchable");
  ExpectFigures(plug["io"], c.io, "I/O");
  EXPECT_EQ(plug["fits"], c.fits);
  EXPECT_TRUE(report["problems"].empty()) << report["problems"].dump();
}

INSTANTIATE_TEST_SUITE_P(DefaultBoard, ExamplePlugTest, ::testing::ValuesIn(kExamplePlugs),
                         [](const auto& info) { return std::string(info.param.name); });

std::string OneBarDevice(const std::string& name, const std::string& bars) {
  return WriteTemp(name, R"({"functions": [{"kind": "endpoint", "bars": [)" + bars + "]}]}");
}

// The PEG slot's 256 MiB window at 0x20000000: a 256 MiB BAR fills it
// exactly, one more MiB misses by 1 MiB; a 256 MiB BAR in a window of the
// same size that is not 256 MiB aligned misses although the sizes match.
TEST(Plug, ExactFillAndMissByOneMiB) {
  std::string exact =
      OneBarDevice("exact.json", R"({"index": 0, "type": "memory32", "size": "256 MiB"})");
  std::string over = OneBarDevice("over.json",
                                  R"({"index": 0, "type": "memory32", "size": "256 MiB"},
                                     {"index": 1, "type": "memory32", "size": "1 MiB"})");
  nlohmann::json report = PlugJson({"PEG slot=" + exact, "Thunderbolt port 0=" + over}, kNotAllFit);
  const nlohmann::json& filled = report["plugs"][0]["memory"];
  EXPECT_EQ(filled["need"], 256 * kMiB);
  EXPECT_EQ(filled["reserve"], 256 * kMiB);
  EXPECT_EQ(filled["fits"], true);
  const nlohmann::json& missed = report["plugs"][1]["memory"];
  EXPECT_EQ(missed["need"], 257 * kMiB);
  EXPECT_EQ(missed["missesBy"], 1 * kMiB);
  EXPECT_EQ(missed["fits"], false);

  // M.2 hot-plug slot: 64 MiB at 0x7FC00000, 4 MiB aligned only.
  std::string aligned =
      OneBarDevice("aligned.json", R"({"index": 0, "type": "memory32", "size": "64 MiB"})");
  nlohmann::json misaligned = PlugJson({"M.2 hot-plug slot=" + aligned}, kNotAllFit);
  const nlohmann::json& memory = misaligned["plugs"][0]["memory"];
  EXPECT_EQ(memory["need"], memory["reserve"]);
  EXPECT_EQ(memory["fits"], false);
  EXPECT_EQ(memory["missesBy"], 0x80000000u - 0x7FC00000u);
  EXPECT_EQ(memory["baseMisaligned"], true);
}

// "misses by N" is how far the device, placed from the window's base, runs
// past the reserve: need - reserve from a base aligned for the largest BAR,
// and more, with the reason in the note, from one that is not.
TEST(Plug, MissIsNeedMinusReserveOrSaysWhy) {
  struct Case {
    const char* name;
    const char* port;
    const char* bars;
    uint64_t need, reserve, missesBy;
  };
  const Case cases[] = {
      // 0x30000000 is 256 MiB aligned.
      {"AlignedBase", "Thunderbolt port 0",
       R"({"index": 0, "type": "memory32", "size": "256 MiB"},
          {"index": 1, "type": "memory32", "size": "1 MiB"})",
       257 * kMiB, 256 * kMiB, 1 * kMiB},
      // 0x7FC00000 is 4 MiB aligned: the 64 MiB BAR starts at 0x80000000.
      {"NeedIsTheReserve", "M.2 hot-plug slot",
       R"({"index": 0, "type": "memory32", "size": "64 MiB"})", 64 * kMiB, 64 * kMiB,
       0x80000000u - 0x7FC00000u},
      // 0x50000000 is 256 MiB aligned: the 1 GiB BAR starts at 0x80000000 and
      // ends 1537 MiB past 0x5FF00000, 768 MiB more than need - reserve.
      {"NeedAboveTheReserve", "bay 1", R"({"index": 0, "type": "memory32", "size": "1 GiB"})",
       1024 * kMiB, 255 * kMiB, 1537 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string device = OneBarDevice(std::string(c.name) + ".json", c.bars);
    nlohmann::json report = PlugJson({std::string(c.port) + "=" + device}, kNotAllFit);
    const nlohmann::json& memory = report["plugs"][0]["memory"];
    EXPECT_EQ(memory["need"], c.need);
    EXPECT_EQ(memory["reserve"], c.reserve);
    EXPECT_EQ(memory["missesBy"], c.missesBy);
    bool explained = c.missesBy != c.need - c.reserve || c.need <= c.reserve;
    EXPECT_EQ(memory.value("baseMisaligned", false), explained) << memory.dump();
    CommandRun run = Simulate({"--plug", std::string(c.port) + "=" + device});
    EXPECT_EQ(run.out.find("misses by " + std::to_string(c.missesBy / kMiB) +
                           " MiB (the window's "
                           "base is not aligned enough for the largest BAR)") != std::string::npos,
              explained && c.missesBy % kMiB == 0)
        << run.out;
  }
}

TEST(Plug, TextShowsNeedReserveAndVerdict) {
  CommandRun run = Simulate({"--plug", "PEG slot=" + kDevices + "egpu.json"});
  EXPECT_EQ(run.status, kNotAllFit) << run.err;
  EXPECT_NE(run.out.find("  00:01.0 \"PEG slot\" <- eGPU enclosure: does not fit\n"
                         "    buses: need 3, reserve 16: fits\n"
                         "    memory: need 305 MiB, reserve 256 MiB: misses by 49 MiB (with "
                         "288 MiB of prefetchable memory in it); an operating system may "
                         "re-size this port's window: 452 MiB of the aperture are free\n"
                         "    prefetchable: need 288 MiB, reserve 0 B: misses by 49 MiB in the "
                         "memory window; an operating system may re-size this port's window: "
                         "452 MiB of the aperture are free\n"
                         "    I/O: need 4 KiB (optional), reserve 4 KiB: fits\n"),
            std::string::npos)
      << run.out;
  // The device appears below the port with what was assigned.
  EXPECT_NE(run.out.find("`-- 01:00.0 switch upstream port \"enclosure switch\", buses 02-03"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1: 256 MiB memory 64-bit prefetchable unassigned"), std::string::npos)
      << run.out;
}

struct RefusedCase {
  const char* name;
  std::string plug;
  std::string errorPart;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class PlugRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PlugRefusedTest, OneLineAndNonZeroStatus) {
  const RefusedCase& c = GetParam();
  CommandRun run = Simulate({"--plug", c.plug});
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(run.out.empty()) << run.out;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(run.err.rfind("hpcpad simulate: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
}

// Three device files, each including the next 300 times, the last empty.
std::string IncludesThatMultiply() {
  std::string next = WriteTemp("multiply3.json", R"({"functions": []})");
  for (int level = 2; level >= 0; --level) {
    std::string functions;
    for (int i = 0; i < 300; ++i) {
      functions += (i == 0 ? "" : ", ") + std::string(R"({"include": ")") + next + "\"}";
    }
    next = WriteTemp("multiply" + std::to_string(level) + ".json",
                     R"({"functions": [)" + functions + "]}");
  }
  return next;
}

const RefusedCase kRefused[] = {
    {"NoEquals", "PEG slot", "--plug needs PORT=DEVICE"},
    {"UnknownPort", "no such port=" + kDevices + "nvme.json", "no function has this name"},
    {"UnknownAddress", "07:00.0=" + kDevices + "nvme.json", "no function has this address"},
    {"AmbiguousAddress", "00:01.0=" + kDevices + "nvme.json", "names 2 functions"},
    {"NotHotPlug", "M.2 NVMe=" + kDevices + "nvme.json", "(00:1C.0): not a hot-plug port"},
    {"Endpoint", "NVMe SSD=" + kDevices + "nvme.json", "not a hot-plug port"},
    {"Occupied", "slot 1=" + kDevices + "nvme.json", "a device is already below it"},
    {"MissingFile", "PEG slot=/no/such.json",
     "cannot open /no/such.json (No such file or directory)"},
    {"Directory", "PEG slot=/", "/: is a directory"},
    {"NotPowerOfTwo",
     "PEG slot=" + WriteTemp("odd.json",
                             R"({"functions": [{"kind": "endpoint", "bars": [
                                {"index": 0, "type": "memory32", "size": 3000}]}]})"),
     "functions[0].bars: BAR 0: size 3000 is not a power of two"},
    {"BadBarType",
     "PEG slot=" + WriteTemp("type.json", R"({"functions": [{"kind": "endpoint", "bars": [
                                {"index": 0, "type": "mem", "size": 4096}]}]})"),
     "functions[0].bars[0].type: expected one of memory32, memory64, io"},
    {"RootPortInDevice",
     "PEG slot=" + WriteTemp("root.json", R"({"functions": [{"kind": "rootPort"}]})"),
     "functions[0].kind: expected switchUpstream"},
    {"Cycle",
     "PEG slot=" + WriteTemp("cycle.json", R"({"functions": [{"include": "cycle.json"}]})"),
     "includes itself (a cycle of device files)"},
    {"UnknownKey", "PEG slot=" + WriteTemp("key.json", R"({"functions": [], "size": 1})"),
     "unknown key"},
    {"NoFunctions", "PEG slot=" + WriteTemp("none.json", R"({"functions": []})"),
     "a device has at least one function"},
    // Endless files were read whole, a line or a JSON text at a time.
    {"IncludeOfAnEndlessFile",
     "PEG slot=" + WriteTemp("zero.json", R"({"functions": [{"include": "/dev/zero"}]})"),
     "/dev/zero: is larger than 4194304 bytes"},
    {"LspciDumpOfAnEndlessFile", "PEG slot=/dev/zero", "/dev/zero: is larger than 4194304 bytes"},
    // Each file includes the next 300 times: 27 million reads of the last.
    {"IncludesThatMultiply", "PEG slot=" + IncludesThatMultiply(), "more than 65536 functions"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlugRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// The device as lspci -vv shows its subtree: the Region lines give the BARs,
// read through the board importer's parser.
TEST(Plug, LspciDumpOfTheSubtreeGivesTheBars) {
  std::string dump = WriteTemp(
      "egpu-lspci.txt",
      R"(01:00.0 PCI bridge [0604]: Intel Corporation JHL7440 Thunderbolt 3 Bridge [8086:15ef] (rev 06) (prog-if 00 [Normal decode])
	Bus: primary=01, secondary=02, subordinate=03, sec-latency=0
	Prefetchable memory behind bridge: 0000004000000000-0000004011ffffff [size=288M] [64-bit]
	Capabilities: [80] Express (v2) Upstream Port, MSI 00
02:01.0 PCI bridge [0604]: Intel Corporation JHL7440 Thunderbolt 3 Bridge [8086:15ef] (rev 06) (prog-if 00 [Normal decode])
	Bus: primary=02, secondary=03, subordinate=03, sec-latency=0
	Prefetchable memory behind bridge: 0000004000000000-0000004011ffffff [size=288M] [64-bit]
	Capabilities: [80] Express (v2) Downstream Port (Slot+), MSI 00
03:00.0 VGA compatible controller [0300]: NVIDIA Corporation GA104 [GeForce RTX 3070] [10de:2484] (rev a1) (prog-if 00 [VGA controller])
	Region 0: Memory at 80000000 (32-bit, non-prefetchable) [size=16M]
	Region 1: Memory at 4000000000 (64-bit, prefetchable) [size=256M]
	Region 3: Memory at 4010000000 (64-bit, prefetchable) [size=32M]
	Region 5: I/O ports at 3000 [size=128]
	Capabilities: [60] Express (v2) Legacy Endpoint, MSI 00
)");
  nlohmann::json report = PlugJson({"Thunderbolt port 0=" + dump}, kNotAllFit);
  const nlohmann::json& plug = report["plugs"][0];
  EXPECT_EQ(plug["buses"]["need"], 3);
  EXPECT_EQ(plug["memory"]["need"], 16 * kMiB);
  EXPECT_EQ(plug["prefetchable"]["need"], 288 * kMiB);
  EXPECT_EQ(plug["prefetchable"]["fits"], true);
  // lspci cannot say that a BAR is optional: the I/O BAR is required here.
  EXPECT_EQ(plug["io"]["need"], 4 * kKiB);
  EXPECT_EQ(plug["io"]["optional"], false);
  EXPECT_EQ(plug["fits"], false);

  CommandRun run =
      Simulate({"--plug", "PEG slot=" + WriteTemp("root.txt",
                                                  "00:1c.0 PCI bridge [0604]: Intel Corporation "
                                                  "Device [8086:a110]\n\tBus: primary=00, "
                                                  "secondary=01, subordinate=01\n\t"
                                                  "Capabilities: [40] Express (v2) Root Port "
                                                  "(Slot+), MSI 00\n")});
  EXPECT_NE(run.err.find("is a root port; give the device below the port only"), std::string::npos)
      << run.err;
}

// A pipe's bytes, given once or repeated until the reader closes it, as
// /dev/fd/N: a pipe can be read only once and has no size.
class PipeFeed {
 public:
  PipeFeed(std::string bytes, bool endless) {
    std::signal(SIGPIPE, SIG_IGN);  // the writer learns of the closed end from write
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    read_ = fds[0];
    writer_ = std::thread([bytes = std::move(bytes), endless, fd = fds[1]] {
      do {
        if (write(fd, bytes.data(), bytes.size()) < 0) break;
      } while (endless);
      close(fd);
    });
  }
  ~PipeFeed() {
    close(read_);
    writer_.join();
  }
  std::string Path() const { return "/dev/fd/" + std::to_string(read_); }

 private:
  int read_ = -1;
  std::thread writer_;
};

// The device file is read once, bounded, and told apart as JSON or lspci
// output by its bytes: reading the pipe to look at its first character lost
// those bytes, and a pipe of blanks kept that look going for ever.
TEST(Plug, DeviceFromAPipe_IsReadOnceAndBounded) {
  struct Case {
    const char* name;
    std::string bytes;
    bool endless;
    std::string outPart, errPart;
  };
  const Case cases[] = {
      {"Json",
       std::string("  \n") + R"({"name": "piped", "functions": [{"kind": "endpoint", "bars": [
           {"index": 0, "type": "memory32", "size": "1 MiB"}]}]})",
       false, "<- piped: fits", ""},
      {"Lspci",
       "03:00.0 Non-Volatile memory controller [0108]: Vendor [144d:a80a]\n"
       "\tRegion 0: Memory at 80000000 (64-bit, non-prefetchable) [size=16K]\n",
       false, "memory: need 16 KiB", ""},
      {"EndlessBlanks", std::string(4096, ' '), true, "", "is larger than 4194304 bytes"},
      {"EndlessLspciLines", "\tnot lspci\n", true, "", "is larger than 4194304 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeFeed feed(c.bytes, c.endless);
    CommandRun run = Simulate({"--plug", "PEG slot=" + feed.Path()});
    if (c.errPart.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(run.out.find(c.outPart), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "hpcpad simulate: " + feed.Path() + ": " + c.errPart + "\n");
    }
  }
}

// The reader's own line, before the command escapes it: names that a file
// gives (an include, a function in "below") may hold line breaks.
TEST(DeviceFile, NamesFromTheFile_StayOnTheErrorLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string errorPart;
  };
  const Case cases[] = {
      {"IncludeWithLineBreak", R"({"functions": [{"include": "no\nsuch.json"}]})",
       R"(/no\nsuch.json" (No such file or directory))"},
      {"BelowKeyWithLineBreak",
       R"({"functions": [{"include": ")" + kDevices + R"(nvme.json", "below": {"a\nb": []}}]})",
       R"(functions[0].below."a\nb": no function of )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSpec device;
    std::string error;
    EXPECT_FALSE(LoadDeviceFile(WriteTemp(std::string(c.name) + ".json", c.text), &device, &error));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }
}

// The port's name comes from the platform and the device's from its file:
// a line break or a terminal escape in one is shown escaped, as the tree
// shows names.
TEST(Plug, NamesInTheVerdictLine_AreShownEscaped) {
  std::string device = WriteTemp("escaped.json", R"({"name": "evil\ncard\u001b[31m", "functions": [
                                    {"kind": "endpoint", "bars": [
                                    {"index": 0, "type": "memory32", "size": "1 MiB"}]}]})");
  CommandRun run = Simulate({"--plug", "PEG slot=" + device});
  EXPECT_EQ(run.out.find('\x1B'), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  00:01.0 \"PEG slot\" <- evil\\ncard\\u001B[31m: fits\n"),
            std::string::npos)
      << run.out;
}

TEST(Plug, SamePortTwiceIsRefused) {
  std::string nvme = kDevices + "nvme.json";
  CommandRun run = Simulate({"--plug", "PEG slot=" + nvme, "--plug", "00:01.0=" + nvme});
  // 00:01.0 names a port on both root bridges; 0000: picks root bridge 0.
  EXPECT_NE(run.err.find("names 2 functions"), std::string::npos) << run.err;
  run = Simulate({"--plug", "PEG slot=" + nvme, "--plug", "0000:00:01.0=" + nvme});
  EXPECT_NE(run.err.find("the port is given twice"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// Hand-worked placements in the PEG slot's memory window made 65 MiB and
// moved to 0x23F00000 (63 MiB past a 64 MiB boundary), and in the
// Thunderbolt port's windows (256 MiB of memory, 512 MiB prefetchable above
// 4 GiB). Items go first-fit, largest alignment first, each at the lowest
// address its alignment allows; required items before optional ones.
struct PlacementCase {
  const char* name;
  const char* port;
  std::string functions;
  PlugResource resource;
  bool fits;
  uint64_t missesBy;
  uint64_t optionalLeft;
  bool inMemoryWindow;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

std::string Endpoint(const std::string& bars) {
  return R"({"kind": "endpoint", "bars": [)" + bars + "]}";
}

std::string Bar(int index, const char* type, const char* size, bool prefetchable = false,
                bool optional = false) {
  return R"({"index": )" + std::to_string(index) + R"(, "type": ")" + type + R"(", "size": ")" +
         size + "\"" + (prefetchable ? R"(, "prefetchable": true)" : "") +
         (optional ? R"(, "optional": true)" : "") + "}";
}

const PlacementCase kPlacements[] = {
    // 64 MiB at 0x24000000, 1 MiB in the hole below it at 0x23F00000.
    {"HoleBelowTheFirstBoundary", "PEG slot",
     Endpoint(Bar(0, "memory32", "64 MiB") + ", " + Bar(1, "memory32", "1 MiB")),
     PlugResource::Memory, true, 0, 0, false},
    // The hole holds 1 MiB, not a 2 MiB aligned 2 MiB: the window must
    // grow by 2 MiB (0x28000000 to 0x28200000), not by need - reserve.
    {"HoleTooSmallForTheAlignment", "PEG slot",
     Endpoint(Bar(0, "memory32", "64 MiB") + ", " + Bar(1, "memory32", "2 MiB")),
     PlugResource::Memory, false, 2 * kMiB, 0, false},
    // The required 32 MiB at 0x24000000; no 64 MiB aligned room is left for
    // the optional 64 MiB, which stays unassigned: the device fits.
    {"OptionalBarLeftOut", "PEG slot",
     Endpoint(Bar(0, "memory32", "32 MiB") + ", " + Bar(1, "memory32", "64 MiB", false, true)),
     PlugResource::Memory, true, 0, 64 * kMiB, false},
    // Behind a bridge of the device the same two BARs make one 96 MiB
    // window, 64 MiB aligned, which is required as a whole: from 0x24000000
    // it ends at 0x2A000000, 32 MiB past the window's end at 0x28000000.
    {"OptionalBarBehindABridgeCounts", "PEG slot",
     R"({"kind": "switchUpstream", "children": [)" +
         Endpoint(Bar(0, "memory32", "32 MiB") + ", " + Bar(1, "memory32", "64 MiB", false, true)) +
         "]}",
     PlugResource::Memory, false, 32 * kMiB, 0, false},
    // A 32-bit prefetchable BAR cannot lie in a window above 4 GiB: it goes
    // to the memory window.
    {"Prefetchable32BitBelowA64BitWindow", "Thunderbolt port 0",
     Endpoint(Bar(0, "memory32", "64 MiB", true)), PlugResource::Prefetchable, true, 0, 0, true},
    // No prefetchable window at the PEG slot: a 64-bit prefetchable BAR goes
    // to the memory window (65 MiB: 64 MiB at 0x24000000 fits).
    {"Prefetchable64BitWithoutAWindow", "PEG slot", Endpoint(Bar(0, "memory64", "64 MiB", true)),
     PlugResource::Prefetchable, true, 0, 0, true},
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, FirstFitIntoHoles) {
  const PlacementCase& c = GetParam();
  PlatformSpec platform = DefaultPlatform();
  platform.saSetup.portMemSizeMb[0] = 65;
  platform.apertures[0].mem32.base = 0x23F00000;
  std::string board = WriteTemp(std::string(c.name) + "-board.json", FormatPlatformText(platform));
  std::string device =
      WriteTemp(std::string(c.name) + ".json", R"({"functions": [)" + c.functions + "]}");
  CommandRun run = Simulate({"--json", "--plug", std::string(c.port) + "=" + device, board});
  nlohmann::json report = nlohmann::json::parse(run.out);
  const char* keys[] = {"buses", "memory", "prefetchable", "io"};
  const nlohmann::json& verdict = report["plugs"][0][keys[static_cast<size_t>(c.resource)]];
  EXPECT_EQ(verdict["fits"], c.fits) << verdict.dump();
  EXPECT_EQ(verdict["missesBy"], c.missesBy) << verdict.dump();
  EXPECT_EQ(verdict["optionalLeft"], c.optionalLeft) << verdict.dump();
  EXPECT_EQ(verdict["inMemoryWindow"], c.inMemoryWindow) << verdict.dump();
  EXPECT_EQ(run.status, c.fits ? kAllFit : kNotAllFit) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Table, PlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

// A miss at a root port says how much of the aperture an operating system
// could re-size the window into; behind a switch it cannot.
TEST(Plug, MissSaysWhetherTheWindowCanBeResized) {
  std::string big =
      WriteTemp("big.json", R"({"functions": [)" + Endpoint(Bar(0, "memory32", "512 MiB")) + "]}");
  CommandRun root = Simulate({"--plug", "PEG slot=" + big});
  EXPECT_NE(root.out.find("an operating system may re-size this port's window: 452 MiB of the "
                          "aperture are free"),
            std::string::npos)
      << root.out;
  CommandRun behind = Simulate({"--plug", "bay 1=" + big});
  EXPECT_NE(behind.out.find("an operating system cannot re-size this port's window without "
                            "enumerating the switch above it again"),
            std::string::npos)
      << behind.out;
}

// A BAR's size and a tree's depth read by one rule in device files and
// platform files: the same text gives the same bytes, or the same error.
struct BothReads {
  bool deviceOk, platformOk;
  uint64_t deviceSize = 0, platformSize = 0;
  std::string deviceError, platformError;
};

BothReads ReadBarSizeBothWays(const std::string& size) {
  const std::string bar = R"({"index": 0, "type": "memory32", "size": )" + size + "}";
  BothReads both;
  DeviceSpec device;
  both.deviceOk = LoadDeviceFile(
      WriteTemp("size.json", R"({"functions": [{"kind": "endpoint", "bars": [)" + bar + "]}]}"),
      &device, &both.deviceError);
  if (both.deviceOk) both.deviceSize = device.functions[0].bars[0].size;
  PlatformSpec platform;
  both.platformOk = ParsePlatformText(
      R"({"pci": {"rootBridge0": [{"kind": "endpoint", "device": 2, "bars": [)" + bar + "]}]}}",
      "p.json", &platform, &both.platformError);
  if (both.platformOk) both.platformSize = platform.rootBridges[0][0].bars[0].size;
  return both;
}

// What follows the file's name and key path: the same for both readers.
std::string Reason(const std::string& error) { return error.substr(error.rfind(": ") + 2); }

TEST(OneNotation, SizesReadAlikeInDeviceAndPlatformFiles) {
  const struct {
    const char* size;
    uint64_t bytes;  // 0: refused
  } cases[] = {
      {"4096", 4096},
      {R"("0x1000")", 4096},
      {R"("16 MiB")", 16u << 20},
      {R"("16MiB")", 16u << 20},
      {R"("4 KiB")", 4096},
      {R"("1 GiB")", 1u << 30},
      {R"("128 B")", 128},
      {R"("16  MiB")", 0},
      {R"("16 mib")", 0},
      {R"("MiB")", 0},
      {"-4096", 0},
      {R"("99999999999999 B")", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    BothReads both = ReadBarSizeBothWays(c.size);
    EXPECT_EQ(both.deviceOk, c.bytes != 0) << both.deviceError;
    EXPECT_EQ(both.platformOk, c.bytes != 0) << both.platformError;
    if (c.bytes != 0) {
      EXPECT_EQ(both.deviceSize, c.bytes);
      EXPECT_EQ(both.platformSize, c.bytes);
    } else {
      EXPECT_EQ(Reason(both.deviceError), Reason(both.platformError));
    }
  }
}

// functions nested levels deep, the first on the bus below the port (or on
// bus 0): a switch's ports one in another, an endpoint at the bottom.
std::string Nested(int levels) {
  std::string json = R"({"kind": "endpoint", "device": 0})";
  for (int level = 1; level < levels; ++level) {
    json = R"({"kind": "switchDownstream", "device": 0, "children": [)" + json + "]}";
  }
  return json;
}

TEST(OneNotation, SixtyFourLevelsHoldInDeviceAndPlatformFiles) {
  for (int levels : {64, 65}) {
    SCOPED_TRACE(levels);
    DeviceSpec device;
    std::string deviceError, platformError;
    bool deviceOk =
        LoadDeviceFile(WriteTemp("deep.json", R"({"functions": [)" + Nested(levels) + "]}"),
                       &device, &deviceError);
    PlatformSpec platform;
    std::string root = Nested(levels);
    root.replace(root.find(R"("kind": "switchDownstream", "device": 0)"),
                 std::string(R"("kind": "switchDownstream", "device": 0)").size(),
                 R"("kind": "rootPort", "device": 28)");
    bool platformOk = ParsePlatformText(R"({"pci": {"rootBridge0": [)" + root + "]}}", "p.json",
                                        &platform, &platformError);
    EXPECT_EQ(deviceOk, levels <= 64) << deviceError;
    EXPECT_EQ(platformOk, levels <= 64) << platformError;
    if (levels > 64) {
      EXPECT_NE(deviceError.find(": the hierarchy is deeper than 64 levels"), std::string::npos);
      EXPECT_NE(platformError.find(": the hierarchy is deeper than 64 levels"), std::string::npos);
    }
  }
}

}  // namespace
