/*
 * Checks that lspci listings become platforms which the simulator can boot, and that the messages
 * on the way say what a listing lacks. A listing goes through RunImport where the status and both
 * output streams matter, or through ImportPlatform where the resulting PlatformSpec is enough;
 * BootPlatform turns that into a BootReport, and ReportNotes turns both into lines of text. The
 * ImportRealBoards tests work on a folder of real listings and begin with SKIP_WITHOUT_REAL_LSPCI,
 * while the others carry their listings as strings and hand them over as the input "-". Tables of
 * cases hold the expected results, so a change in wording or in the arithmetic of reserves shows
 * up as a row that no longer matches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/boot/boot.h"
#include "tests/tools/command_run.h"
#include "tests/tools/real_lspci.h"
#include "tools/platform/platform_file.h"
#include "tools/report/report_notes.h"

namespace {

// Goes depth first and visits a bridge before what lies below it. A visitor that overwrites one
// variable therefore ends with the last match in that order. The nodes are passed by reference
// into the report, so a pointer kept by a visitor is good as long as the report lives unchanged.
void Walk(const std::vector<BootNodeReport>& nodes,
          const std::function<void(const BootNodeReport&)>& visit) {
  for (const BootNodeReport& node : nodes) {
    visit(node);
    Walk(node.children, visit);
  }
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Ends each line with a newline, so a part without a newline that is looked for in the result
// cannot match across the border of two notes.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Takes a copy, so the board's own table stays in its order. Sorting makes two lists comparable
// whatever order they were gathered in, while duplicates still count: a port listed twice does not
// equal a port listed once.
std::vector<int> Sorted(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  return values;
}

// The lists are compared for equality, so a controller too many fails as a missing one does.
// Listed controllers come from report.rootHpcs, and the unnamed ones are the hot-plug root ports
// of the tree that the boot did not mark as listed; together they pin down what becomes of such a
// port on the first root bridge.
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
    // The message is built just when the check fails, that is when problems is not empty;
    // otherwise front() would have no element to refer to.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front().Text();

    // A port is held as device * 8 + function, which is unique because a function is at most 7:
    // 00:1C.4 becomes 28 * 8 + 4 = 228. The tables in RealBoards must use the same encoding.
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

// Searches within single notes and gives false for an empty list, so an EXPECT_FALSE on it also
// passes when the boot has no notes.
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

    // The top level of the tree is enough here, because a function on bus 0 sits directly on the
    // root bridge and not below a port. Device 31 is the 1F of 00:1F.0.
    bool chipsetInTree = false;
    for (const BootNodeReport& node : report.rootBridges[0]) {
      chipsetInTree |= node.bus == 0 && node.device == 31 && node.function == 0;
    }
    // Devices 27 to 29 are 1B to 1D in the hex of a PCI address, the range this test takes for PCH
    // root ports.
    bool pchPortListed =
        std::any_of(report.rootHpcs.begin(), report.rootHpcs.end(),
                    [](const RootHpcReport& hpc) { return hpc.device >= 27 && hpc.device <= 29; });
    // Each check works in one direction: a note is forbidden when the report shows the opposite.
    // When the report shows no such thing, the note may be there or not, and the test demands
    // neither.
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
  // Set from inside the walk and pointing into report, which must not be changed or destroyed
  // while port is in use. With several listed ports the last one visited would be compared.
  const BootNodeReport* port = nullptr;
  Walk(report.rootBridges[0], [&](const BootNodeReport& node) {
    if (node.listedRootHpc) port = &node;
  });
  // Stops the test before the pointer is followed when the import yielded no listed root port.
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->reserve.busNumbers, port->firmwareReserve.busNumbers);
  EXPECT_EQ(port->reserve.memBytes, port->firmwareReserve.memBytes);
  EXPECT_EQ(port->reserve.pmemBytes, port->firmwareReserve.pmemBytes);
  EXPECT_EQ(port->reserve.ioBytes, 0u);  // the integrated padding record has no I/O amount
  // Keeps the equalities above from passing on two empty reserves: the notes count a reserve of
  // one bus without memory or I/O as holding nothing, so more than one bus shows that there was an
  // amount to carry over.
  EXPECT_GT(port->firmwareReserve.busNumbers, 1u);
}

// Partial files: single functions and chains import as what they are;
// mail text that gives a function twice, a tree and /proc/iomem do not.
TEST(ImportRealBoards, PartialFiles_ImportOrRefuseInOneLine) {
  SKIP_WITHOUT_REAL_LSPCI();
  // A file and how its import ends. A refusal is matched as a part of the message, so the line
  // number in ":505:" is checked as well and shifts if the listing is edited.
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
    // Run as the command and not through ImportPlatform, because a refusal is judged by its
    // status, an empty standard output and exactly one line on standard error.
    ImportRun run = RunImport({(RealLspciDir() / c.file).string()});
    if (c.refusal == nullptr) {
      ASSERT_EQ(run.status, 0) << run.err;
      PlatformSpec platform;
      std::string error;
      // What the importer wrote to standard output must itself be readable as a platform file,
      // which makes this a round trip and not just a check of the status.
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

// What importing and booting a listing must say.
struct ListingNotes {
  // The same file may have several rows, one for each chipset it is tried with; the scoped trace
  // prints both to tell them apart.
  const char* file;
  int chipset;                          // --chipset, 0 for none
  // When set, the row ends after the import, and the three lists below are not looked at.
  const char* refusal;                  // the import's one line, or null when it imports
  std::vector<std::string> importSays;  // parts of its standard error
  std::vector<std::string> notes;       // parts of the boot's notes, each in some note
  // Guards the other direction: with the chipset given, a board's ports must no longer be said to
  // hold nothing.
  std::vector<std::string> noNote;      // parts no note may hold
};

// Built on the first call and kept, so the returned reference stays good for later loops over it.
// The pairs of rows show what --chipset changes: the Cannon Lake listing without it says that Root
// Port #17 holds nothing because the chipset is unknown; with 4 the same port has a reserve, and
// the note turns to the shortfall of 0 MiB against 1184 MiB prefetchable.
const std::vector<ListingNotes>& RealListingNotes() {
  static const std::string kNothing = "holds nothing";
  static const std::vector<ListingNotes> rows = {
      {"adl-tbt4-rootport-tb3-nvme-enclosure-vv.txt",
       0,
       ":505: 0000:59:00.0 is given twice",
       {},
       {},
       {}},
      {"adlp-laptop-tb4-dock-goshenridge-asm2463-nvme-vnn.txt",
       0,
       nullptr,
       {"no slot capabilities for 9 ports with a slot (00:07.0, 00:07.2, 41:00.0",
        "run lspci -vv as root"},
       {"no root controller is listed"},
       {kNothing}},
      {"adlp-laptop-tb4-dock-goshenridge-iomem.txt", 0, "no PCI function in the file", {}, {}, {}},
      {"adlp-laptop-tbt4-rootport-vvvxxxx.txt",
       0,
       nullptr,
       {},
       {"Thunderbolt 4 PCI Express Root Port #0\": hpcpad reserves less than the machine's "
        "firmware did: I/O 0 KiB against 4 KiB ("},
       {kNothing, "prefetchable 0 MiB against"}},
      {"arrowlake-barlowridge-host-tb-dock-chain-tree.txt",
       0,
       "lspci -t draws the tree only",
       {},
       {},
       {}},
      {"cannonlake-laptop-titanridge-vvv.txt",
       0,
       nullptr,
       {"gives no Device ID for 00:1f.0"},
       {"Root Port #17\": its reserve holds nothing (1 bus, no memory, prefetchable memory or "
        "I/O): not a listed root controller: the chipset is unknown",
        "2 hot-plug ports (03:01.0 ", "reserves nothing itself", "buses 6 against 107"},
       {}},
      {"cannonlake-laptop-titanridge-vvv.txt",
       4,
       nullptr,
       {},
       {"Root Port #17\": hpcpad reserves less than the machine's firmware did: prefetchable "
        "0 MiB against 1184 MiB"},
       {kNothing}},
      {"cometlake-z490-titanridge-vvvnn.txt",
       0,
       nullptr,
       {"00:1f.0 has Device ID 0x0685, which is none"},
       {"2 hot-plug ports (08:01.0 ", "the port above the switch, root bridge 0, 00:1C.4 ",
        "is not hot-plug, so there is no reserve above to divide",
        "buses 1 against 57, memory 0 MiB against 112 MiB"},
       {}},
      {"microtca-q170-pex8725-pex8748-hotplug-report.txt",
       4,
       nullptr,
       {},
       {"2 hot-plug ports (02:01.0 ", "is not hot-plug", "11 hot-plug ports (04:00.0 ",
        "reserves nothing itself"},
       {}},
      {"pciutils-ich7m-laptop-4hotplug-rootports-vvvxxxx.txt",
       0,
       nullptr,
       {},
       {"4 hot-plug ports (00:1C.0 ",
        "the chipset is unknown: the driver does not recognise its Device ID 0x27B9"},
       {}},
      {"pciutils-ich7m-laptop-4hotplug-rootports-vvvxxxx.txt",
       3,
       nullptr,
       {},
       {"prefetchable 0 MiB against 16 MiB"},
       {kNothing}},
      {"pciutils-pex8532-hotplug-dsp-xxxx.txt",
       0,
       nullptr,
       {},
       {"its reserve holds nothing", "device 8 is none where the driver looks for root ports"},
       {}},
      {"pciutils-pex8796-usp-xxxx.txt", 0, nullptr, {}, {}, {kNothing}},
      {"pciutils-pex9716-hotplug-dsp-vvvxxx.txt",
       0,
       nullptr,
       {},
       {"not a listed root controller: the SA port policy does not switch the port on"},
       {}},
      {"pciutils-sunrisepoint-jhl6240-tb3-vvvxxxx.txt", 0, nullptr, {}, {}, {kNothing}},
      {"pciutils-tree-asus-p6t6-xxxx.txt",
       0,
       nullptr,
       {},
       {"3 hot-plug ports (00:1C.0 ", "Device ID 0x3A16"},
       {}},
      {"pciutils-tree-asus-p6t6-xxxx.txt", 4, nullptr, {}, {}, {kNothing}},
      {"pciutils-tree-fujitsu-p8010-xxxx.txt",
       0,
       nullptr,
       {},
       {"2 hot-plug ports (00:1C.0 ", "Device ID 0x2815"},
       {}},
      {"pciutils-tree-fujitsu-p8010-xxxx.txt",
       4,
       nullptr,
       {},
       {"prefetchable 0 MiB against 2 MiB"},
       {kNothing}},
      {"xps13-9360-kabylake-dsl6340-alpineridge-vv.txt",
       0,
       nullptr,
       {"gives no Device ID for 00:1f.0"},
       {"Root Port #1\": its reserve holds nothing",
        "the chipset is unknown: its Device ID (00:1F.0) reads 0"},
       {}},
      {"xps13-9360-kabylake-dsl6340-alpineridge-vv.txt",
       5,
       nullptr,
       {},
       {"buses 27 against 53"},
       {kNothing}},
  };
  return rows;
}

// Every listing of the folder is imported, and what it lacks, why its
// hot-plug ports reserve nothing and where hpcpad reserves less than the
// firmware are said.
TEST(ImportRealBoards, EveryListing_CarriesTheNotesItShould) {
  SKIP_WITHOUT_REAL_LSPCI();
  // Runs from the folder to the table, so a listing that is added without a row fails by name. The
  // loop after it runs from the table to the folder, where a row whose file is gone fails at its
  // import.
  for (const auto& entry : std::filesystem::directory_iterator(RealLspciDir())) {
    if (entry.path().extension() != ".txt") continue;
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(std::any_of(RealListingNotes().begin(), RealListingNotes().end(),
                            [&](const ListingNotes& row) { return row.file == file; }))
        << file << " has no row";
  }
  for (const ListingNotes& row : RealListingNotes()) {
    SCOPED_TRACE(std::string(row.file) + " --chipset " + std::to_string(row.chipset));
    // The lists of controllers and unnamed ports stay empty, since this test compares messages and
    // not ports; the file and the chipset are what the arguments are made from.
    RealBoard board{row.file, row.chipset, {}, {}};
    ImportRun run = RunImport(ImportArgs(board));
    if (row.refusal != nullptr) {
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(Has(run.err, row.refusal)) << run.err;
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& part : row.importSays) EXPECT_TRUE(Has(run.err, part)) << run.err;
    PlatformSpec platform;
    std::string error;
    ASSERT_TRUE(ParsePlatformText(run.out, "imported", &platform, &error)) << error;
    BootReport report = BootPlatform(platform, BootOptions{});
    ASSERT_TRUE(report.error.empty()) << report.error;
    // The parts are looked for in the joined text, so neither their order nor the note they stand
    // in is checked, unlike in PortsThatReserveNothing_SayWhy.
    std::string notes = Joined(ReportNotes(platform, report));
    for (const std::string& part : row.notes)
      EXPECT_TRUE(Has(notes, part)) << part << "\n" << notes;
    for (const std::string& part : row.noNote)
      EXPECT_FALSE(Has(notes, part)) << part << "\n" << notes;
  }
}

// Adds the BARs of a node to those of its whole subtree, so a BAR is counted at whatever depth its
// function lies.
size_t CountBars(const std::vector<PciNodeSpec>& nodes) {
  size_t count = 0;
  for (const PciNodeSpec& node : nodes) count += node.bars.size() + CountBars(node.children);
  return count;
}

// The -Dvnn dock listing writes its BARs without "Region N:": every one of
// its BAR lines becomes a BAR of the platform.
TEST(ImportRealBoards, VerboseOnceDock_KeepsEveryBarLine) {
  SKIP_WITHOUT_REAL_LSPCI();
  const std::filesystem::path file =
      RealLspciDir() / "adlp-laptop-tb4-dock-goshenridge-asm2463-nvme-vnn.txt";
  std::ifstream in(file);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank lines are left out first, because compare() throws when its start is npos. The numbers
    // 10 and 13 are the lengths of "Memory at " and "I/O ports at "; compare() shortens the range
    // at the end of a line, so short lines are no trouble. "Memory behind bridge" does not match,
    // which keeps bridge windows out of the count.
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (line.compare(first, 10, "Memory at ") == 0 || line.compare(first, 13, "I/O ports at ") == 0)
      ++lines;
  }
  PlatformSpec platform;
  std::string error;
  ASSERT_TRUE(ImportPlatform({file.string()}, "", &platform, &error)) << error;
  // Without this a count of 0 on both sides would pass as equal. Both root bridges are added up
  // below, since a BAR that landed on the second one was still kept.
  EXPECT_GT(lines, 0u);
  EXPECT_EQ(CountBars(platform.rootBridges[0]) + CountBars(platform.rootBridges[1]), lines);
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
  // An address gets its domain just at the start of a line, and testing at == 0 first keeps
  // text[at - 1] from reading before the text. The step of 9 is the 5 characters of "0000:" and
  // the 4 of "00:1"; a shorter step could find the shifted address again. In a path such as
  // 00:1c.4/02:00.0 the second address stays without a domain.
  for (size_t at = 0; (at = text.find("00:1", at)) != std::string::npos; at += 9) {
    if (at == 0 || text[at - 1] == '\n') text.insert(at, "0000:");
  }
  return text;
}

TEST(ImportText, SynthesisedBoard_BootsWithItsRootPortNamedAndItsReserve) {
  // Three spellings of one board, which must give the same platform: the listing itself, the one
  // with domains, and the one inside a message with a greeting, a shell prompt and a closing line.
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
    // The three are 00:1c.0, 00:1c.4 and 00:1f.0, in that order, so index 1 below is the hot-plug
    // port. The NVMe drive is written with its path and belongs under that port, not beside it.
    ASSERT_EQ(platform.rootBridges[0].size(), 3u);
    EXPECT_TRUE(platform.rootBridges[0][1].synthesised);
    EXPECT_EQ(platform.pchSetup.rootPortHotPlug[4], 1);  // index 4 from Port Number 5
    // The port's function number, 4, must be found in the low four bits of the element; the mask
    // leaves the other bits out of the check.
    EXPECT_EQ(platform.chipset.rootPortFunctionRegister[1] & 0xF, 4u);
    // The amounts are derived from the bridge's own lines. Secondary 02 to subordinate 30 is hex,
    // so 0x30 - 0x02 + 1 = 47 buses, and 80000000 to 87ffffff is 128 MiB.
    EXPECT_NE(platform.description.find("PchSetup amounts 47 buses, memory 128 MiB"),
              std::string::npos)
        << platform.description;

    BootReport report = BootPlatform(platform, BootOptions{});
    // One controller and not two: 00:1c.0 has a slot as well, but its SltCap line says HotPlug-.
    ASSERT_EQ(report.rootHpcs.size(), 1u);
    EXPECT_EQ(report.rootHpcs[0].device, 28);
    EXPECT_EQ(report.rootHpcs[0].function, 4);
    const BootNodeReport& port = report.rootBridges[0][1];
    EXPECT_EQ(port.reserve.busNumbers, 47u);
    EXPECT_EQ(port.reserve.memBytes, 128u << 20);
    // The window 5000 to 6fff is 0x2000 bytes, that is 8 KiB.
    EXPECT_EQ(port.reserve.ioBytes, 8u << 10);
    EXPECT_EQ(port.firmwareReserve.pmemBytes, 512u << 20);
    ASSERT_EQ(port.children.size(), 1u);
    EXPECT_EQ(port.children[0].kind, PciKind::Endpoint);
  }
}

// A desktop whose firmware did not number its buses depth first: 00:1d.0
// leads to bus 03, which the simulated enumerator gives the switch's own bus
// before it reaches 00:1d.0. After reset 00:1d.0 reads no bus numbers, so
// the climb from each downstream port meets the switch, not 00:1d.0, and the
// three hot-plug ports share the root port's 60 buses and 192 MiB.
const char* const kDesktopNotDepthFirst =
    "00:1b.0 PCI bridge [0604]: Intel Corporation Device [8086:7ac0]\n"
    "\tBus: primary=00, secondary=01, subordinate=01, sec-latency=0\n"
    "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n"
    "\t\tLnkCap:\tPort #17, Speed 8GT/s, Width x4\n"
    "00:1c.0 PCI bridge [0604]: Intel Corporation Device [8086:7ab8]\n"
    "\tBus: primary=00, secondary=04, subordinate=3f, sec-latency=0\n"
    "\tMemory behind bridge: 80000000-8bffffff [size=192M] [32-bit]\n"
    "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n"
    "\t\tLnkCap:\tPort #1, Speed 8GT/s, Width x4\n"
    "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+\n"
    "00:1d.0 PCI bridge [0604]: Intel Corporation Device [8086:7ab0]\n"
    "\tBus: primary=00, secondary=03, subordinate=03, sec-latency=0\n"
    "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n"
    "\t\tLnkCap:\tPort #9, Speed 8GT/s, Width x4\n"
    "00:1f.0 ISA bridge [0601]: Intel Corporation Device [8086:7a84]\n"
    "03:00.0 Ethernet controller [0200]: Intel Corporation Device [8086:15f3]\n"
    "04:00.0 PCI bridge [0604]: Intel Corporation Device [8086:15ef]\n"
    "\tBus: primary=04, secondary=05, subordinate=3f, sec-latency=0\n"
    "\tCapabilities: [80] Express (v2) Upstream Port, MSI 00\n"
    "05:01.0 PCI bridge [0604]: Intel Corporation Device [8086:15ef]\n"
    "\tBus: primary=05, secondary=06, subordinate=15, sec-latency=0\n"
    "\tCapabilities: [80] Express (v2) Downstream Port (Slot+), MSI 00\n"
    "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+\n"
    "05:02.0 PCI bridge [0604]: Intel Corporation Device [8086:15ef]\n"
    "\tBus: primary=05, secondary=16, subordinate=25, sec-latency=0\n"
    "\tCapabilities: [80] Express (v2) Downstream Port (Slot+), MSI 00\n"
    "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+\n"
    "05:03.0 PCI bridge [0604]: Intel Corporation Device [8086:15ef]\n"
    "\tBus: primary=05, secondary=26, subordinate=3f, sec-latency=0\n"
    "\tCapabilities: [80] Express (v2) Downstream Port (Slot+), MSI 00\n"
    "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+\n";

// The simulated numbering goes depth first: 00:1b.0 takes bus 01, 00:1c.0 bus 02 and the switch
// bus 03, which in the listing belongs to 00:1d.0. The root port's range 04 to 3f gives 0x3F -
// 0x04 + 1 = 60 buses, the amount divided below.
TEST(ImportText, BoardNotNumberedDepthFirst_DividesTheRootPortsReserveBehindItsSwitch) {
  PlatformSpec platform;
  std::string error;
  ASSERT_TRUE(ImportPlatform({"-"}, kDesktopNotDepthFirst, &platform, &error)) << error;
  BootReport report = BootPlatform(platform, BootOptions{});
  ASSERT_TRUE(report.problems.empty()) << report.problems.front().Text();
  const BootNodeReport& port = report.rootBridges[0].at(1);
  ASSERT_TRUE(port.listedRootHpc);
  EXPECT_EQ(port.reserve.busNumbers, 60u);
  ASSERT_EQ(port.children.size(), 1u);
  // The root port's single child is the switch's upstream port, and the ports that share the
  // reserve are the children of that one. Both sizes are asserted before they are indexed.
  const std::vector<BootNodeReport>& downstream = port.children[0].children;
  ASSERT_EQ(downstream.size(), 3u);
  // 60 buses less the switch's own 2, in three; the last port takes the remainder.
  const uint64_t buses[] = {19, 19, 20};
  for (size_t i = 0; i < downstream.size(); ++i) {
    SCOPED_TRACE(downstream[i].name);
    EXPECT_EQ(downstream[i].reserve.busNumbers, buses[i]);
    // Memory divides evenly, 192 MiB in three, so no port has a remainder to take.
    EXPECT_EQ(downstream[i].reserve.memBytes, 64u << 20);
    // The firmware's numbers stay beside the simulated ones.
    EXPECT_TRUE(downstream[i].firmwareReserveKnown);
  }
  // From the listing's own bus line, 06 to 15 in hex: 0x15 - 0x06 + 1 = 16. The simulation gives
  // the same port 19, which shows that the two numbers are kept apart.
  EXPECT_EQ(downstream[0].firmwareReserve.busNumbers, 16u);
}

// The notes of a simulated boot of an imported listing.
std::vector<std::string> ImportedNotes(const std::string& listing, BootReport* report = nullptr) {
  PlatformSpec platform;
  std::string error;
  // A failed import comes back as the one note, so a caller's comparison fails and prints the
  // reason. In that case *report is left as it was; on success it receives a copy after the notes
  // have been made.
  if (!ImportPlatform({"-"}, listing, &platform, &error)) return {"import failed: " + error};
  BootReport boot = BootPlatform(platform, BootOptions{});
  std::vector<std::string> notes = ReportNotes(platform, boot);
  if (report != nullptr) *report = boot;
  return notes;
}

// A root port with a switch of three hot-plug downstream ports below it,
// which the firmware left unnumbered.
std::string SwitchBelow(const std::string& rootPort) {
  // The given text must describe a root port whose secondary bus is 01, as RootPort writes it,
  // because the switch stands at 01:00.0. The chipset function is added last and with a Device ID
  // that the driver knows; a case that needs an unknown one replaces it in the result.
  std::string text = rootPort +
                     "01:00.0 PCI bridge [0604]: Intel Corporation Device [8086:15ef]\n"
                     "\tBus: primary=01, secondary=02, subordinate=02, sec-latency=0\n"
                     "\tCapabilities: [80] Express (v2) Upstream Port, MSI 00\n";
  // Gives 02:01.0 to 02:03.0 with all three bus numbers zero. They are hot-plug ports whose own
  // lines ask for nothing, so what they get can come just from the reserve above the switch.
  for (int port = 1; port <= 3; ++port) {
    text += "02:0" + std::to_string(port) +
            ".0 PCI bridge [0604]: Intel Corporation Device [8086:15ef]\n"
            "\tBus: primary=00, secondary=00, subordinate=00, sec-latency=0\n"
            "\tCapabilities: [80] Express (v2) Downstream Port (Slot+), MSI 00\n"
            "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+\n";
  }
  return text + "00:1f.0 ISA bridge [0601]: Intel Corporation Device [8086:7a84]\n";
}

// Writes 00:1c.0 as an lspci entry. The subordinate bus is hex text and sets the size of the
// reserve: "30" stands for buses 01 to 30, which are 48, and "04" for four. No window line is
// written, so the port brings buses but no memory or I/O.
std::string RootPort(const char* ids, bool hotPlug, const char* subordinate) {
  return std::string("00:1c.0 PCI bridge [0604]: Intel Corporation Device [") + ids +
         "]\n"
         "\tBus: primary=00, secondary=01, subordinate=" +
         subordinate +
         ", sec-latency=0\n"
         "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n"
         "\t\tLnkCap:\tPort #1, Speed 8GT/s, Width x4\n"
         "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug" +
         (hotPlug ? "+" : "-") + " Surprise+\n";
}

// Every hot-plug port that reserves nothing says why, in one note per reason.
TEST(ImportNotes, PortsThatReserveNothing_SayWhy) {
  std::string unknownChipset = SwitchBelow(RootPort("8086:7ab8", true, "30"));
  // The text replaced has 11 characters, brackets included, and the new one is as long.
  // SwitchBelow writes the ID once, so find() meets the chipset and not the bridges above it.
  unknownChipset.replace(unknownChipset.find("[8086:7a84]"), 11, "[8086:2815]");
  struct Case {
    const char* name;
    std::string listing;
    std::vector<std::string> notes;  // parts of the notes, in order
  };
  // In the last case the switch needs 2 of the 4 buses for itself, which leaves 2 for three ports,
  // less than one for each. The case before it has buses enough, but the root port above the
  // switch is not hot-plug, so nothing is reserved that could be divided.
  const Case cases[] = {
      {"the chipset is unknown",
       unknownChipset,
       {"00:1C.0 \"00:1c.0 Intel Corporation Device [8086:7ab8]\": its reserve holds nothing (1 "
        "bus, no memory, prefetchable memory or I/O): not a listed root controller: the chipset "
        "is unknown: the driver does not recognise its Device ID 0x2815 (00:1F.0)",
        "3 hot-plug ports (02:01.0 ",
        "reserves nothing itself: it is not a listed root "
        "controller: the chipset is unknown"}},
      {"the port above is not hot-plug",
       SwitchBelow(RootPort("8086:7ab8", false, "30")),
       {"root bridge 0, 3 hot-plug ports (02:01.0 \"02:01.0 Intel Corporation Device "
        "[8086:15ef]\", 02:02.0 ",
        "the port above the switch, root bridge 0, 00:1C.0 \"00:1c.0 Intel Corporation Device "
        "[8086:7ab8]\", is not hot-plug, so there is no reserve above to divide"}},
      // The firmware's 4 buses leave the switch's three ports none, and the
      // root port has no memory window to share.
      {"the buses ran out",
       SwitchBelow(RootPort("8086:7ab8", true, "04")),
       {"3 hot-plug ports (02:01.0 ",
        "the buses ran out: the 4 buses of root bridge 0, 00:1C.0 "
        "\"00:1c.0 Intel Corporation Device [8086:7ab8]\" are too few to share among the switch "
        "and its 3 hot-plug ports"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string notes = Joined(ImportedNotes(c.listing));
    // The search goes on from where the last part was found, which checks the order of the parts
    // within the joined notes. The position stays at the start of a match, so the next part may
    // begin inside the one just found.
    size_t at = 0;
    for (const std::string& part : c.notes) {
      at = notes.find(part, at);
      // Must be an ASSERT: after a miss the position is npos, and the parts that follow would fail
      // without saying anything new.
      ASSERT_NE(at, std::string::npos) << part << "\nin\n" << notes;
    }
  }
  // A board whose ports all get something has no such note.
  EXPECT_EQ(Joined(ImportedNotes(kDesktopNotDepthFirst)).find("holds nothing"), std::string::npos);
}

// Where hpcpad holds less than the firmware did, a note gives both amounts;
// --strict makes it a problem and the status 3.
TEST(ImportNotes, ReserveBelowTheFirmwares_IsANoteOrWithStrictAProblem) {
  // The two addresses are both right: 03:03.0 is where the simulated boot puts the port, and
  // 05:03.0 is part of its name from the listing. The firmware gave it 26 to 3f in hex, 26 buses,
  // and its share here is 20. The other two ports get 19 against 16 and so have no shortfall.
  const std::string shortfall =
      "root bridge 0, 03:03.0 \"05:03.0 Intel Corporation Device [8086:15ef]\": hpcpad reserves "
      "less than the machine's firmware did: buses 20 against 26 (its bus range and windows "
      "after this boot, against the firmware's)";
  std::vector<std::string> notes = ImportedNotes(kDesktopNotDepthFirst);
  // Compared as a whole note and counted, so a longer wording fails just as a missing or doubled
  // note does.
  EXPECT_EQ(std::count(notes.begin(), notes.end(), shortfall), 1) << Joined(notes);

  ImportRun imported = RunImport({"-"}, kDesktopNotDepthFirst);
  ASSERT_EQ(imported.status, 0) << imported.err;
  std::string path = ::testing::TempDir() + "/desktop-not-depth-first.json";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before Simulate opens it.
  std::ofstream(path) << imported.out;
  CommandRun plain = Simulate({path});
  EXPECT_EQ(plain.status, 0) << plain.out;
  // Finding the note directly before "Problems: none" shows that it is the last note and that a
  // shortfall alone does not count as a problem, which agrees with the status 0.
  EXPECT_NE(plain.out.find("  - " + shortfall + "\nProblems: none"), std::string::npos)
      << plain.out;
  CommandRun strict = Simulate({"--strict", path});
  EXPECT_EQ(strict.status, 3) << strict.out;
  EXPECT_NE(strict.out.find("Problems: 1\n  - " + shortfall + "\n"), std::string::npos)
      << strict.out;
  // With --strict the line moves and is not doubled: it stands below "Problems: 1" and is no
  // longer the last of the notes. The JSON form carries the same text, word for word, as its first
  // problem.
  EXPECT_EQ(strict.out.find("  - " + shortfall + "\nProblems"), std::string::npos) << strict.out;
  CommandRun json = Simulate({"--strict", "--json", path});
  EXPECT_EQ(json.status, 3);
  EXPECT_EQ(nlohmann::json::parse(json.out)["problems"][0], shortfall);

  // What the README tells the reader to do next: the advised board passes.
  std::string advised = ::testing::TempDir() + "/desktop-matched.json";
  std::ostringstream adviceOut, adviceErr;
  // The advice is written to a platform file of its own and the input stays as it is. That new
  // file must then pass the same --strict run which gave status 3 before.
  ASSERT_EQ(RunAdviseCommand({"--match-firmware", "-o", advised, path}, adviceOut, adviceErr), 0)
      << adviceErr.str() << adviceOut.str();
  CommandRun matched = Simulate({"--strict", advised});
  EXPECT_EQ(matched.status, 0) << matched.out;
  EXPECT_TRUE(Has(matched.out, "Problems: none")) << matched.out;
}

// lspci -v writes BARs without "Region N:"; their indexes are counted, a
// 64-bit BAR taking two. It writes no slot capabilities: a note says so.
TEST(ImportForms, VerboseOnce_BarLinesAreReadAndMissingSlotCapabilitiesSaid) {
  const std::string listing =
      "00:07.0 PCI bridge [0604]: Intel Corporation Device [8086:466e] (prog-if 00 [Normal "
      "decode])\n"
      "\tFlags: bus master, fast devsel, latency 0, IRQ 155\n"
      "\tBus: primary=00, secondary=01, subordinate=3f, sec-latency=0\n"
      "\tCapabilities: [40] Express Root Port (Slot+), IntMsgNum 0\n"
      "\n"
      "01:00.0 Non-Volatile memory controller [0108]: Vendor [144d:a80a]\n"
      "\tMemory at 74100000 (64-bit, non-prefetchable) [size=16K]\n"
      "\tMemory at 74000000 (32-bit, prefetchable) [size=1M]\n"
      "\tI/O ports at 3000 [size=256]\n"
      "\tExpansion ROM at 74200000 [disabled] [size=64K]\n"
      "\tMemory at <unassigned> (64-bit, prefetchable)\n";
  // RunImport is used because the hint about missing slot capabilities goes to standard error; the
  // platform is then parsed from standard output.
  ImportRun run = RunImport({"-"}, listing);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err,
                  "-: the listing gives no slot capabilities for 1 port with a slot "
                  "(00:07.0), as lspci -v writes none"))
      << run.err;
  EXPECT_TRUE(Has(run.err, "run lspci -vv as root")) << run.err;
  PlatformSpec platform;
  std::string error;
  ASSERT_TRUE(ParsePlatformText(run.out, "imported", &platform, &error)) << error;
  const std::vector<BarSpec>& bars = platform.rootBridges[0].at(0).children.at(0).bars;
  // Five lines give three BARs. The first is 64-bit and takes indexes 0 and 1, so the next one is
  // 2 and the I/O range 3. The Expansion ROM line is not a BAR, and the unassigned one has no size
  // to import; both are left out and named in the description instead of vanishing.
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0].index, 0);
  EXPECT_EQ(bars[0].kind, BarKind::Memory64);
  EXPECT_EQ(bars[0].size, 16u << 10);
  EXPECT_EQ(bars[1].index, 2);
  EXPECT_TRUE(bars[1].prefetchable);
  EXPECT_EQ(bars[2].index, 3);
  EXPECT_EQ(bars[2].kind, BarKind::Io);
  EXPECT_TRUE(Has(platform.description, "The BAR indexes of 1 function (01:00.0) are counted"));
  EXPECT_TRUE(Has(platform.description, "1 Expansion ROM line is left out"));
  EXPECT_TRUE(Has(platform.description,
                  "1 BAR line of 1 function (01:00.0) gives no size and is left out"));
}

// Old lspci wrote Slot: and Link: lines in place of SltCap: and LnkCap:;
// lspci without root writes <access denied> for every capability, and
// lspci without -nn names an unknown device "Device 7a84".
TEST(ImportForms, OldAndUnprivilegedListings_GiveWhatTheyHold) {
  // The spellings AtnBtn and Surpise are part of the input and must stay. Several lines share the
  // words Slot: and Link:, so the importer has to take the port number from the first Link: line
  // and HotPlug+ from the first Slot: line without being misled by those that follow.
  const std::string old =
      "00:1c.0 PCI bridge: Intel Corporation 82801G (ICH7 Family) PCI Express Port 1 (rev 02)\n"
      "\tBus: primary=00, secondary=02, subordinate=09, sec-latency=0\n"
      "\tMemory behind bridge: 80000000-80ffffff\n"
      "\tCapabilities: [40] Express Root Port (Slot+) IRQ 0\n"
      "\t\tLink: Supported Speed 2.5Gb/s, Width x1, ASPM L0s L1, Port 1\n"
      "\t\tLink: Latency L0s <1us, L1 <4us\n"
      "\t\tSlot: AtnBtn- PwrCtrl- MRL- AtnInd- PwrInd- HotPlug+ Surpise+\n"
      "\t\tSlot: Number 1, PowerLimit 10.000000\n"
      "\t\tSlot: Enabled AtnBtn- PwrFlt- MRL- PresDet- CmdCplt- HPIrq-\n"
      "00:1f.0 ISA bridge: Intel Corporation 82801GBM (ICH7-M) LPC Interface Bridge (rev 02)\n";
  PlatformSpec platform;
  std::string error;
  // The listing names its chipset in words without a Device ID, so the generation has to come from
  // --chipset for the root port to be listed.
  ASSERT_TRUE(ImportPlatform({"--chipset", "4", "-"}, old, &platform, &error)) << error;
  BootReport report = BootPlatform(platform, BootOptions{});
  ASSERT_EQ(report.rootHpcs.size(), 1u);  // hot-plug, at index 0 from Port 1
  // Buses 02 to 09 are 8, and 80000000 to 80ffffff is 16 MiB. The window line of this form has no
  // size in brackets, so the amount has to come from the two addresses.
  EXPECT_EQ(report.rootBridges[0].at(0).reserve.busNumbers, 8u);
  EXPECT_EQ(report.rootBridges[0].at(0).reserve.memBytes, 16u << 20);

  const std::string unprivileged =
      "00:1c.0 PCI bridge: Intel Corporation Device 7ab8 (rev 11) (prog-if 00 [Normal decode])\n"
      "\tBus: primary=00, secondary=02, subordinate=30, sec-latency=0\n"
      "\tCapabilities: <access denied>\n"
      "00:1f.0 ISA bridge: Intel Corporation Device 7a84 (rev 11)\n"
      "\tCapabilities: <access denied>\n";
  ImportRun run = RunImport({"-"}, unprivileged);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err,
                  "-: lspci could not read the capabilities of 1 bridge (00:1c.0): "
                  "\"<access denied>\", as lspci run without root writes"))
      << run.err;
  EXPECT_TRUE(Has(run.err, "run lspci -vv as root")) << run.err;
  // The ID comes from the words "Device 7a84", as there is no [vendor:device] pair to read.
  // Missing capabilities cost the port its slot, yet the chipset is still recognised.
  EXPECT_TRUE(Has(run.out, "00:1f.0 has Device ID 0x7A84, generation 4")) << run.out;

  // lspci -x, as lspci without root dumps: 64 bytes, the capabilities past them.
  const std::string headerOnly =
      "00:1c.0 PCI bridge: Intel Corporation Device 7ab8\n"
      "00: 86 80 b8 7a 07 04 10 00 11 00 04 06 00 00 01 00\n"
      "10: 00 00 00 00 00 00 00 00 00 02 30 00 f0 00 00 20\n"
      "20: f0 ff 00 00 f1 ff 01 00 00 00 00 00 00 00 00 00\n"
      "30: 00 00 00 00 40 00 00 00 00 00 00 00 ff 01 10 00\n";
  ImportRun header = RunImport({"-"}, headerOnly);
  // Lacking capabilities are a remark and not a failure: the import ends with status 0 and says on
  // standard error what could not be read.
  ASSERT_EQ(header.status, 0) << header.err;
  EXPECT_TRUE(Has(header.err,
                  "-: the capabilities of 1 bridge (00:1c.0) lie past the 64 bytes "
                  "of their hex, as lspci -x (or lspci without root) dumps"))
      << header.err;
}

// A listing quoted in mail reads as the listing itself, and the quoting is said.
TEST(ImportForms, MailQuoting_IsTakenOffAndSaid) {
  std::string quoted;
  std::istringstream lines(kSmallBoard);
  int n = 0;
  // n must go on counting through blank lines too, since these are quoted like the rest. After the
  // loop it is the number of quoted lines that the message has to give; the line "On Monday you
  // wrote:" has no quoting and is not in it.
  for (std::string line; std::getline(lines, line); ++n) {
    // Three ways of quoting take turns, ">> ", "> > " and "> ", so the depth changes from line to
    // line and has to be taken off for each line by itself.
    quoted += (n % 3 == 0 ? ">> " : n % 3 == 1 ? "> > " : "> ") + line + "\n";
  }
  ImportRun plain = RunImport({"-"}, kSmallBoard);
  ImportRun mail = RunImport({"-"}, "On Monday you wrote:\n" + quoted);
  ASSERT_EQ(mail.status, 0) << mail.err;
  // The whole platform file is compared, so quoting may not leave a trace in names, amounts or the
  // description.
  EXPECT_EQ(mail.out, plain.out);
  EXPECT_TRUE(Has(mail.err, "-: read " + std::to_string(n) +
                                " lines without the mail quoting (\">\") before them"))
      << mail.err;
}

// Root buses past the two the simulation has are left out, named, with
// their hot-plug ports.
TEST(ImportForms, ThirdRootBus_IsLeftOutWithANote) {
  // The root buses are 00, 40 and 80, and the first two fill the two root bridges. The two
  // functions of the third are the port 80:01.0 and the Ethernet controller on bus 81 below it,
  // which goes with its port.
  const std::string listing =
      std::string(kSmallBoard) +
      "40:00.0 Host bridge [0600]: Intel Corporation Device [8086:09a2]\n"
      "80:01.0 PCI bridge [0604]: Intel Corporation Device [8086:347a]\n"
      "\tBus: primary=80, secondary=81, subordinate=81, sec-latency=0\n"
      "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n"
      "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+\n"
      "81:00.0 Ethernet controller [0200]: Intel Corporation Device [8086:1572]\n";
  ImportRun run = RunImport({"-"}, listing);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string note =
      "Root bus 0000:80, with 2 functions, is left out of the simulation, which has two root "
      "bridges; among them the hot-plug ports 0000:80:01.0";
  EXPECT_TRUE(Has(run.err, "-: " + note + "\n")) << run.err;
  // The same sentence appears on standard error with "-: " before it and in the platform file with
  // a full stop after it, so it still goes with the board once the import's messages are gone.
  EXPECT_TRUE(Has(run.out, note + ".")) << run.out;
  PlatformSpec platform;
  std::string error;
  ASSERT_TRUE(ParsePlatformText(run.out, "imported", &platform, &error)) << error;
  EXPECT_EQ(platform.rootBridges[0].size(), 3u);
  EXPECT_EQ(platform.rootBridges[1].size(), 1u);
}

// A firmware prefetchable window above 4 GiB makes the driver's
// prefetchable padding 64-bit, which the simulation places above 4 GiB.
TEST(ImportForms, PrefetchableWindowAbove4GiB_ImportsAs64Bit) {
  struct Case {
    const char* window;
    uint64_t granularity;
  };
  // Both windows are 0x1C000000 bytes, which is 448 MiB, so the size cannot explain a difference.
  // What differs is where they lie: the first above 4 GiB, the second below.
  const Case cases[] = {{"6210000000-622bffffff [size=448M] [64-bit]", 64},
                        {"a0000000-bbffffff [size=448M] [32-bit]", 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const std::string listing =
        std::string(
            "00:07.0 PCI bridge [0604]: Intel Corporation Device [8086:466e]\n"
            "\tBus: primary=00, secondary=04, subordinate=2d, sec-latency=0\n"
            "\tPrefetchable memory behind bridge: ") +
        c.window +
        "\n"
        "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n"
        "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+\n"
        "00:1f.0 ISA bridge [0601]: Intel Corporation Device [8086:5182]\n";
    PlatformSpec platform;
    std::string error;
    ASSERT_TRUE(ImportPlatform({"-"}, listing, &platform, &error)) << error;
    BootReport report = BootPlatform(platform, BootOptions{});
    const BootNodeReport& port = report.rootBridges[0].at(0);
    ASSERT_TRUE(port.listedRootHpc);
    EXPECT_EQ(port.reserve.pmemBytes, 448u << 20);
    EXPECT_EQ(port.reserve.pmemGranularity, c.granularity);
    // The reserve's width and the place of the window have to agree: a 64-bit amount lands above 4
    // GiB and a 32-bit one does not.
    EXPECT_EQ(port.windows[static_cast<size_t>(WindowKind::Prefetchable)].above4G,
              c.granularity == 64);
  }
}

TEST(ImportText, ClassNamesWithoutIds_NeedChipsetToBeRecognised) {
  std::string text = kSmallBoard;
  // Each pass removes the first match only, so " [0604]" is listed twice for the two bridges.
  // Every string must still be present in kSmallBoard, because erase() throws when find() gives
  // npos; a change to that board has to be followed here.
  for (const char* ids : {" [8086:7ab8]", " [8086:7abc]", " [144d:a80a]", " [8086:7a84]", " [0604]",
                          " [0604]", " [0108]", " [0601]"}) {
    text.erase(text.find(ids), std::string(ids).size());
  }
  ImportRun run = RunImport({"-"}, text);
  // Without IDs the import still succeeds and says what it misses. With --chipset the same text
  // gives a listed controller, and the port is still a RootPort, as its Express line tells the
  // type without the class code.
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
  // Three lines are counted: the greeting, the shell prompt and "bye". The blank line before "bye"
  // is not among them.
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
  // Builds a complete dump of 256 bytes from 16 rows. Dropping the first 3 characters of row0
  // removes its "00:", so each row has its own offset and the same bytes.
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
      {"header lines only",
       "Hi,\n00:00.0 Host bridge: x\n00:1c.0 PCI bridge: x\n01:00.0 Ethernet controller: x\n",
       "-:2: the functions have header lines only, as lspci without -v or -x writes them; "
       "expected their registers: run lspci -vvnn -xxx as root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportRun run = RunImport({"-"}, c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    // rfind with position 0 can match at the start only, so the message has to begin with the
    // command's name and the line number, while its end is free.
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
  // Kept apart from the port's first lines, so a case can put its bad line before this one and
  // show whether the rest of the function is still read.
  const std::string express = "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n";
  const std::string endpoint = "02:00.0 Ethernet controller [0200]: Vendor [8086:15f3]\n";
  // What is left of the board after the bad line: the kind of the port, the number of BARs of the
  // Ethernet controller and, where the port lost its bus numbers, the controller's place on the
  // second root bridge.
  struct Case {
    const char* name;
    std::string input;
    bool hasPciExpress;  // of the port
    size_t endpointBars;
    size_t rootBus1Functions = 0;  // the endpoint, when the port's bus numbers were not read
  };
  // The outcomes differ by case. After the line of 64 KiB the Express line is not read, so the
  // port becomes a conventional bridge; after the long capability offset it is read. Of the two
  // regions the one with the impossible size is dropped and the other kept, which leaves one BAR.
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
    // Without bus numbers the port does not lead to bus 02, so 02:00.0 becomes a function of a
    // root bus of its own. The ASSERT on the size comes first, so index 0 exists when it is used,
    // and at(0) throws if the port has no child.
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
  // A bridge takes 78 characters with its two lines, so 200,000 of them make 15,600,000 bytes,
  // just within the limit of 16,777,216. Longer lines or more domains would have the input refused
  // for its size instead of timing the importer.
  std::string text;
  for (int domain = 0; domain < 200000; ++domain) {
    char bridge[96];
    std::snprintf(bridge, sizeof bridge,
                  "%08x:00:00.0 PCI bridge: x\n\tBus: primary=00, secondary=01, subordinate=01\n",
                  domain);
    text += bridge;
  }
  // A steady clock is not moved when the system time is set, so the measured span cannot jump
  // while the import runs.
  auto start = std::chrono::steady_clock::now();
  ImportRun run = RunImport({"-"}, text);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.status, 0);
  // The first two domains fill the two root bridges, so 200,000 - 2 = 199,998 functions are left
  // out. Eight root buses are named, 0002 to 0009, and the message counts the other 199,990, which
  // keeps it short however many there are.
  EXPECT_NE(run.err.find("-: Root buses 0002:00, 0003:00, 0004:00, 0005:00, 0006:00, 0007:00, "
                         "0008:00, 0009:00 and 199990 more, with 199998 functions, are left out"),
            std::string::npos)
      << run.err;
  // The bound lies between the seconds that the import may take and the minutes of a quadratic
  // search, so it tells these two apart and is no measure of speed.
  EXPECT_LT(seconds, 30.0);
}

// Status 2 stands for a wrong call: no input, a chipset that is not accepted, an option without
// its value, or two inputs. A file that cannot be opened is a correct call with bad input and
// gives 1, like the refusals in BadInput_IsOneLineWithItsLineNumber.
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
