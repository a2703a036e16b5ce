#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "tests/tools/real_lspci.h"
#include "tools/platform/platform_file.h"
#include "tools/report/report_notes.h"

namespace {

void Walk(const std::vector<BootNodeReport>& nodes,
          const std::function<void(const BootNodeReport&)>& visit) {
  for (const BootNodeReport& node : nodes) {
    visit(node);
    Walk(node.children, visit);
  }
}

std::vector<int> Sorted(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  return values;
}

TEST(ImportRealBoards, WholeMachines_BootAndNameExactlyTheirNameableHotPlugRootPorts) {
  SKIP_WITHOUT_REAL_LSPCI();
  for (const RealBoard& board : RealBoards()) {
    SCOPED_TRACE(std::string(board.file) + " --chipset " + std::to_string(board.chipset));
    PlatformSpec platform;
    std::string error;
    ASSERT_TRUE(ImportPlatform(ImportArgs(board), "", &platform, &error)) << error;
    BootReport report = BootPlatform(platform, BootOptions{});
    ASSERT_TRUE(report.error.empty()) << report.error;
    EXPECT_EQ(report.entryStatus, 0u);
    EXPECT_TRUE(report.problems.empty()) << report.problems.front().Text();

    std::vector<int> listed, unnamed;
    for (const RootHpcReport& hpc : report.rootHpcs)
      listed.push_back(hpc.device * 8 + hpc.function);
    EXPECT_EQ(Sorted(listed), Sorted(board.rootControllers));
    Walk(report.rootBridges[0], [&](const BootNodeReport& node) {
      if (node.kind == PciKind::RootPort && node.hotPlugSlot && !node.listedRootHpc) {
        unnamed.push_back(node.device * 8 + node.function);
      }
      // Every reserve of the machine stands beside hpcpad's.
      if (node.hotPlugController) EXPECT_TRUE(node.firmwareReserveKnown) << node.name;
    });
    EXPECT_EQ(Sorted(unnamed), Sorted(board.unnamed));
  }
}

bool AnyNoteHas(const std::vector<std::string>& notes, const std::string& part) {
  return std::any_of(notes.begin(), notes.end(),
                     [&](const std::string& note) { return note.find(part) != std::string::npos; });
}

// The notes explain the report, so none may deny what it shows: an import
// lays the chipset as the dumped function at 00:1f.0, which the driver reads
// as it would read the platform file's chipset.
TEST(ImportRealBoards, WholeMachines_CarryNoNoteThatTheReportContradicts) {
  SKIP_WITHOUT_REAL_LSPCI();
  for (const RealBoard& board : RealBoards()) {
    SCOPED_TRACE(std::string(board.file) + " --chipset " + std::to_string(board.chipset));
    PlatformSpec platform;
    std::string error;
    ASSERT_TRUE(ImportPlatform(ImportArgs(board), "", &platform, &error)) << error;
    BootReport report = BootPlatform(platform, BootOptions{});
    ASSERT_TRUE(report.error.empty()) << report.error;
    std::vector<std::string> notes = ReportNotes(platform, report);

    bool chipsetInTree = false;
    for (const BootNodeReport& node : report.rootBridges[0]) {
      chipsetInTree |= node.bus == 0 && node.device == 31 && node.function == 0;
    }
    bool pchPortListed =
        std::any_of(report.rootHpcs.begin(), report.rootHpcs.end(),
                    [](const RootHpcReport& hpc) { return hpc.device >= 27 && hpc.device <= 29; });
    if (chipsetInTree) EXPECT_FALSE(AnyNoteHas(notes, "no chipset function answers at 00:1F.0"));
    if (pchPortListed) EXPECT_FALSE(AnyNoteHas(notes, "lists no PCH root port"));
    if (!report.rootHpcs.empty()) EXPECT_FALSE(AnyNoteHas(notes, "no root controller is listed"));
  }
}

// A named hot-plug root port reserves what the machine's firmware did: the
// amounts are derived from its bus range and windows.
TEST(ImportRealBoards, NamedRootPort_ReservesTheFirmwaresBusesAndMemory) {
  SKIP_WITHOUT_REAL_LSPCI();
  PlatformSpec platform;
  std::string error;
  ASSERT_TRUE(ImportPlatform(ImportArgs(RealBoards()[0]), "", &platform, &error)) << error;
  BootReport report = BootPlatform(platform, BootOptions{});
  const BootNodeReport* port = nullptr;
  Walk(report.rootBridges[0], [&](const BootNodeReport& node) {
    if (node.listedRootHpc) port = &node;
  });
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->reserve.busNumbers, port->firmwareReserve.busNumbers);
  EXPECT_EQ(port->reserve.memBytes, port->firmwareReserve.memBytes);
  EXPECT_EQ(port->reserve.pmemBytes, port->firmwareReserve.pmemBytes);
  EXPECT_EQ(port->reserve.ioBytes, 0u);  // the integrated padding record has no I/O amount
  EXPECT_GT(port->firmwareReserve.busNumbers, 1u);
}

// Partial files: single functions and chains import as what they are;
// mail text that gives a function twice, a tree and /proc/iomem do not.
TEST(ImportRealBoards, PartialFiles_ImportOrRefuseInOneLine) {
  SKIP_WITHOUT_REAL_LSPCI();
  struct Case {
    const char* file;
    const char* refusal;  // null: imports and boots
  };
  const Case cases[] = {
      {"pciutils-sunrisepoint-jhl6240-tb3-vvvxxxx.txt", nullptr},
      {"pciutils-pex8532-hotplug-dsp-xxxx.txt", nullptr},
      {"pciutils-pex8796-usp-xxxx.txt", nullptr},
      {"pciutils-pex9716-hotplug-dsp-vvvxxx.txt", nullptr},
      {"adl-tbt4-rootport-tb3-nvme-enclosure-vv.txt", ":505: 0000:59:00.0 is given twice"},
      {"arrowlake-barlowridge-host-tb-dock-chain-tree.txt", "lspci -t draws the tree only"},
      {"adlp-laptop-tb4-dock-goshenridge-iomem.txt", "no PCI function in the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ImportRun run = RunImport({(RealLspciDir() / c.file).string()});
    if (c.refusal == nullptr) {
      ASSERT_EQ(run.status, 0) << run.err;
      PlatformSpec platform;
      std::string error;
      ASSERT_TRUE(ParsePlatformText(run.out, "imported", &platform, &error)) << error;
      BootReport report = BootPlatform(platform, BootOptions{});
      EXPECT_TRUE(report.error.empty()) << report.error;
      EXPECT_TRUE(report.problems.empty()) << report.problems.front().Text();
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// A hot-plug PCH root port on a generation 4 chipset, in -vvvnn text.
const char* const kSmallBoard =
    "00:1c.0 PCI bridge [0604]: Intel Corporation Device [8086:7ab8] (rev 11)\n"
    "\tBus: primary=00, secondary=01, subordinate=01, sec-latency=0\n"
    "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n"
    "\t\tLnkCap:\tPort #1, Speed 8GT/s, Width x1\n"
    "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug- Surprise-\n"
    "\n"
    "00:1c.4 PCI bridge [0604]: Intel Corporation Device [8086:7abc] (rev 11)\n"
    "\tBus: primary=00, secondary=02, subordinate=30, sec-latency=0\n"
    "\tI/O behind bridge: 5000-6fff [size=8K] [16-bit]\n"
    "\tMemory behind bridge: 80000000-87ffffff [size=128M] [32-bit]\n"
    "\tPrefetchable memory behind bridge: 6000000000-601fffffff [size=512M] [64-bit]\n"
    "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n"
    "\t\tLnkCap:\tPort #5, Speed 8GT/s, Width x4\n"
    "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+\n"
    "\n"
    "00:1c.4/02:00.0 Non-Volatile memory controller [0108]: Vendor [144d:a80a]\n"
    "\tCapabilities: [70] Express (v2) Endpoint, MSI 00\n"
    "\n"
    "00:1f.0 ISA bridge [0601]: Intel Corporation Device [8086:7a84] (rev 11)\n";

// The same board as a user might paste it: with domains, with prose around
// it, and as -vvv without -nn (the class by name, no IDs: the chipset is then
// laid by --chipset).
std::string WithDomains(std::string text) {
  for (size_t at = 0; (at = text.find("00:1", at)) != std::string::npos; at += 9) {
    if (at == 0 || text[at - 1] == '\n') text.insert(at, "0000:");
  }
  return text;
}

TEST(ImportText, SynthesisedBoard_BootsWithItsRootPortNamedAndItsReserve) {
  const std::string spellings[] = {
      kSmallBoard,
      WithDomains(kSmallBoard),
      std::string("Hi, here is my lspci -vvvnn:\n\n$ sudo lspci -vvvnn\n") + kSmallBoard +
          "\nThanks!\n",
  };
  for (const std::string& text : spellings) {
    SCOPED_TRACE(text.substr(0, 40));
    PlatformSpec platform;
    std::string error;
    ASSERT_TRUE(ImportPlatform({"-"}, text, &platform, &error)) << error;
    ASSERT_EQ(platform.rootBridges[0].size(), 3u);
    EXPECT_TRUE(platform.rootBridges[0][1].synthesised);
    EXPECT_EQ(platform.pchSetup.rootPortHotPlug[4], 1);  // index 4 from Port Number 5
    EXPECT_EQ(platform.chipset.rootPortFunctionRegister[1] & 0xF, 4u);
    EXPECT_NE(platform.description.find("PchSetup amounts 47 buses, memory 128 MiB"),
              std::string::npos)
        << platform.description;

    BootReport report = BootPlatform(platform, BootOptions{});
    ASSERT_EQ(report.rootHpcs.size(), 1u);
    EXPECT_EQ(report.rootHpcs[0].device, 28);
    EXPECT_EQ(report.rootHpcs[0].function, 4);
    const BootNodeReport& port = report.rootBridges[0][1];
    EXPECT_EQ(port.reserve.busNumbers, 47u);
    EXPECT_EQ(port.reserve.memBytes, 128u << 20);
    EXPECT_EQ(port.reserve.ioBytes, 8u << 10);
    EXPECT_EQ(port.firmwareReserve.pmemBytes, 512u << 20);
    ASSERT_EQ(port.children.size(), 1u);
    EXPECT_EQ(port.children[0].kind, PciKind::Endpoint);
  }
}

TEST(ImportText, ClassNamesWithoutIds_NeedChipsetToBeRecognised) {
  std::string text = kSmallBoard;
  for (const char* ids : {" [8086:7ab8]", " [8086:7abc]", " [144d:a80a]", " [8086:7a84]", " [0604]",
                          " [0604]", " [0108]", " [0601]"}) {
    text.erase(text.find(ids), std::string(ids).size());
  }
  ImportRun run = RunImport({"-"}, text);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("gives no Device ID for 00:1f.0"), std::string::npos) << run.err;
  PlatformSpec platform;
  std::string error;
  ASSERT_TRUE(ImportPlatform({"--chipset", "4", "-"}, text, &platform, &error)) << error;
  BootReport report = BootPlatform(platform, BootOptions{});
  ASSERT_EQ(report.rootHpcs.size(), 1u);
  EXPECT_EQ(report.rootBridges[0][1].kind, PciKind::RootPort);
}

TEST(ImportText, SkippedLines_AreCountedOnStandardError) {
  ImportRun run = RunImport({"-"}, std::string("hello\n$ lspci\n") + kSmallBoard + "\nbye\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("skipped 3 lines that are not lspci output"), std::string::npos)
      << run.err;
}

// Bad input: one line naming the line and what was expected, status 1 and
// nothing on standard output.
TEST(ImportText, BadInput_IsOneLineWithItsLineNumber) {
  const std::string header = "00:1c.0 PCI bridge: Intel Corporation Device\n";
  const std::string row0 = "00: 86 80 b8 7a 07 04 10 00 11 00 04 06 00 00 81 00\n";
  std::string full;
  for (int offset = 0; offset < 256; offset += 16) {
    char line[8];
    std::snprintf(line, sizeof line, "%02x:", offset);
    full += line + row0.substr(3);
  }
  struct Case {
    const char* name;
    std::string input;
    const char* expected;  // the line number and the start of the message
  };
  // 64 bridges stacked: the function below the last lies past the levels a
  // platform file holds, which the importer's own file would then break.
  std::string stacked;
  for (int bus = 0; bus < 64; ++bus) {
    char bridge[96];
    std::snprintf(bridge, sizeof bridge,
                  "%02x:00.0 PCI bridge: x\n\tBus: primary=%02x, secondary=%02x, subordinate=40\n",
                  bus, bus, bus + 1);
    stacked += bridge;
  }
  stacked += "40:00.0 Ethernet controller: x\n";
  const Case cases[] = {
      {"no function", "just mail\n", "-:1: no PCI function in the file"},
      {"an empty file", "", "-:1: no PCI function in the file"},
      {"a tree deeper than a platform file holds", stacked,
       "-:129: 0000:40:00.0 lies below 64 bridges; expected at most 64 levels"},
      {"hex that does not parse", header + "00: 86 80 zz 7a 07 04 10 00 11 00 04 06 00 00 81 00\n",
       "-:2: expected 16 bytes"},
      {"hex that skips an offset", header + row0 + "20: " + row0.substr(4),
       "-:3: expected the hex line at offset 10"},
      {"hex that stops short", header + row0 + "\n", "-:2: the hex dump of 0000:00:1c.0 stops"},
      {"a function given twice", header + full + "\n" + header,
       "-:19: 0000:00:1c.0 is given twice (first at line 1)"},
      {"a secondary bus claimed twice",
       "00:1c.0 PCI bridge: x\n\tBus: primary=00, secondary=02, subordinate=02\n"
       "00:1c.1 PCI bridge: x\n\tBus: primary=00, secondary=02, subordinate=03\n",
       "-:3: bus 02 below 0000:00:1c.1 is already the secondary bus of 0000:00:1c.0"},
      {"a bus inside a range that no bridge leads to",
       "00:1c.0 PCI bridge: x\n\tBus: primary=00, secondary=02, subordinate=05\n"
       "04:00.0 Ethernet controller: x\n",
       "-:3: bus 04 of 0000:04:00.0 lies inside 02-05 of 0000:00:1c.0"},
      {"a path that names another parent",
       "00:1c.0 PCI bridge: x\n\tBus: primary=00, secondary=02, subordinate=02\n"
       "00:1d.0/02:00.0 Ethernet controller: x\n",
       "-:3: the path names 0000:00:1d.0 above 0000:02:00.0"},
      {"a third root bus",
       "00:00.0 Host bridge: x\n40:00.0 Host bridge: x\n80:00.0 Host bridge: x\n",
       "-:3: a third root bus (0000:80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportRun run = RunImport({"-"}, c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(run.err.rfind(std::string("hpcpad import: ") + c.expected, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// Lines no lspci writes, each once found to stop the importer: they are
// passed over and the rest of the function still reads.
TEST(ImportText, LinesLspciDoesNotWrite_ArePassedOver) {
  const std::string port =
      "00:1c.4 PCI bridge [0604]: Intel Corporation Device [8086:7abc] (rev 11)\n"
      "\tBus: primary=00, secondary=02, subordinate=02, sec-latency=0\n";
  const std::string express = "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n";
  const std::string endpoint = "02:00.0 Ethernet controller [0200]: Vendor [8086:15f3]\n";
  struct Case {
    const char* name;
    std::string input;
    bool hasPciExpress;  // of the port
    size_t endpointBars;
    size_t rootBus1Functions = 0;  // the endpoint, when the port's bus numbers were not read
  };
  const Case cases[] = {
      // The decoders' regular expressions recurse once per character: a line
      // of 64 KiB overflowed the stack. It now ends the function unread.
      {"a line of 64 KiB",
       port + "\tCapabilities: [40] Express " + std::string(65536, 'a') + "\n" + express + endpoint,
       false, 0},
      // More digits than an unsigned long holds threw from std::stoul.
      {"a capability offset of 40 digits",
       port + "\tCapabilities: [" + std::string(40, '4') + "] Express (v2) Root Port\n" + express +
           endpoint,
       true, 0},
      // 2^24 TiB wrapped to 0 when shifted into 64 bits.
      {"a BAR size past 64 bits",
       port + express + endpoint + "\tRegion 0: Memory at 80000000 (32-bit) [size=16777216T]\n" +
           "\tRegion 2: Memory at 80100000 (32-bit, non-prefetchable) [size=16K]\n",
       true, 1},
      // sscanf cut 0x100000002 to its low 32 bits, bus 2.
      {"a bus number of nine digits",
       "00:1c.4 PCI bridge [0604]: Intel Corporation Device [8086:7abc] (rev 11)\n"
       "\tBus: primary=00, secondary=100000002, subordinate=02, sec-latency=0\n" +
           express + endpoint,
       true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformSpec platform;
    std::string error;
    ASSERT_TRUE(ImportPlatform({"-"}, c.input, &platform, &error)) << error;
    ASSERT_EQ(platform.rootBridges[0].size(), 1u);
    const PciNodeSpec& node = platform.rootBridges[0][0];
    EXPECT_EQ(node.kind, c.hasPciExpress ? PciKind::RootPort : PciKind::ConventionalBridge);
    ASSERT_EQ(platform.rootBridges[1].size(), c.rootBus1Functions);
    const PciNodeSpec& ethernet =
        c.rootBus1Functions != 0 ? platform.rootBridges[1][0] : node.children.at(0);
    EXPECT_EQ(ethernet.bars.size(), c.endpointBars);
  }
}

// 200,000 bridges, each in a domain of its own, fill most of the 16 MiB an
// input may have. Finding each function's siblings and checking each root
// function against every bridge took time quadratic in the functions
// (minutes here); both now look only at the function's own device or domain.
TEST(ImportText, HundredsOfThousandsOfFunctions_AreAnsweredInSeconds) {
  std::string text;
  for (int domain = 0; domain < 200000; ++domain) {
    char bridge[96];
    std::snprintf(bridge, sizeof bridge,
                  "%08x:00:00.0 PCI bridge: x\n\tBus: primary=00, secondary=01, subordinate=01\n",
                  domain);
    text += bridge;
  }
  auto start = std::chrono::steady_clock::now();
  ImportRun run = RunImport({"-"}, text);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("-:5: a third root bus (0002:00"), std::string::npos) << run.err;
  EXPECT_LT(seconds, 30.0);
}

TEST(ImportCommand, BadArguments_AreUsageErrors) {
  EXPECT_EQ(RunImport({}).status, 2);
  EXPECT_EQ(RunImport({"--chipset", "2", "-"}).status, 2);
  EXPECT_EQ(RunImport({"--chipset"}).status, 2);
  EXPECT_EQ(RunImport({"-", "-"}).status, 2);
  ImportRun missing = RunImport({"/nonexistent/lspci.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

}  // namespace
