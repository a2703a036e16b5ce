/*
 * Checks the text and JSON forms of a boot report and the notes that explain a boot's result. The
 * first tests build BootReport values by hand, without booting anything, and pass them through
 * WriteTextReport and WriteJsonReport, so every expected figure follows from numbers set here.
 * SmallReport returns a fresh value, which lets a test change one fact and look only for its
 * effect. The later tests go the whole way instead: they fill a PlatformSpec, boot it with
 * BootPlatform, then hand both the platform and the resulting report to ReportNotes.
 */
#include "tools/report/report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "include/efi_status.h"
#include "tools/platform/platform_file.h"
#include "tools/report/report_notes.h"

namespace {

// The shift is done in 32 bits, where 1048576 fits, and the result is widened, so products with it
// are computed in 64 bits.
constexpr uint64_t kMiB = 1u << 20;

// Takes memory in MiB and I/O in KiB but stores bytes; masks and granularity go in unchanged. The
// status is left at its default, which the reports show as a granted reserve.
ReserveReport Reserve(uint64_t buses, uint64_t memMb, uint64_t memAlignMask, uint64_t pmemMb,
                      uint64_t pmemAlignMask, uint64_t granularity, uint64_t ioKb) {
  ReserveReport reserve;
  // State 3 is what the text report expects and so leaves unsaid; any other value adds words such
  // as "state 1 (expected 3)" to the reserve line.
  reserve.hpcState = 3;
  reserve.busNumbers = buses;
  reserve.memBytes = memMb * kMiB;
  reserve.memAlignMask = memAlignMask;
  reserve.pmemBytes = pmemMb * kMiB;
  reserve.pmemAlignMask = pmemAlignMask;
  reserve.pmemGranularity = granularity;
  reserve.ioBytes = ioKb * 1024;
  return reserve;
}

// Sets identity and bus range only. The hot-plug flags, the listing, the reserve and the children
// keep their defaults until the caller sets them. A secondary and subordinate bus of 0 stand for a
// bridge that got no bus.
BootNodeReport Bridge(PciKind kind, uint8_t bus, uint8_t device, uint8_t function,
                      const std::string& name, uint8_t secondary, uint8_t subordinate) {
  BootNodeReport node;
  node.kind = kind;
  node.name = name;
  node.bus = bus;
  node.device = device;
  node.function = function;
  node.isBridge = true;
  node.secondaryBus = secondary;
  node.subordinateBus = subordinate;
  return node;
}

// A root port with a reserve and a switch below it: one hot-plug downstream
// port with a share, one whose request failed; an endpoint after the root
// port; nothing on root bridge 1.
BootReport SmallReport() {
  BootReport report;
  report.entryStatus = EFI_SUCCESS;
  report.protocolInstalled = true;
  RootHpcReport hpc;
  hpc.index = 0;
  hpc.device = 28;
  hpc.function = 4;
  // The reports show these bytes both raw and as the path PciRoot(0x0)/Pci(0x1C,0x4), so a change
  // here has to be carried into the expected text and the expected JSON, which space the hex
  // digits differently.
  hpc.pathBytes = {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0x00, 0x00, 0x00,
                   0x00, 0x01, 0x01, 0x06, 0x00, 0x04, 0x1C, 0x7F, 0xFF, 0x04, 0x00};
  report.rootHpcs.push_back(hpc);

  // The subordinate bus is hexadecimal: 0x21 is 33, so the range 02-21 holds 33 - 2 + 1 = 32
  // buses, the count the text prints and the same as the reserve below.
  BootNodeReport root = Bridge(PciKind::RootPort, 0, 28, 4, "slot 1", 2, 0x21);
  root.hotPlugSlot = true;
  root.hotPlugController = true;
  root.listedRootHpc = true;
  // The prefetchable mask 0xFFFFF is one less than 0x100000, so the text shows it as 1 MiB, while
  // mask 1 is shown as the default. Granularity 64 is what makes the text say "64-bit".
  root.reserve = Reserve(32, 100, 1, 300, 0xFFFFF, 64, 8);
  BootNodeReport upstream = Bridge(PciKind::SwitchUpstream, 2, 0, 0, "", 3, 0x21);
  BootNodeReport port0 = Bridge(PciKind::SwitchDownstream, 3, 0, 0, "bay", 4, 0x11);
  port0.hotPlugSlot = true;
  port0.hotPlugController = true;
  port0.reserve = Reserve(14, 49, 1, 150, 1, 32, 4);
  BootNodeReport port1 = Bridge(PciKind::SwitchDownstream, 3, 1, 0, "", 0x12, 0x12);
  port1.hotPlugSlot = true;
  port1.hotPlugController = true;
  // Only the status is set: on a failure the text prints the status name in place of amounts, and
  // the port still counts as a padding request.
  port1.reserve.status = EFI_OUT_OF_RESOURCES;
  // The tree is put together from the bottom up because the children are copied in: a change made
  // to port0 or port1 after this line, or to upstream after the next, would not reach the report.
  upstream.children = {port0, port1};
  root.children = {upstream};
  // Kind and function are left at their defaults, and the text shows the node as "00:1F.0
  // endpoint" (31 is 0x1F).
  BootNodeReport endpoint;
  endpoint.bus = 0;
  endpoint.device = 31;
  report.rootBridges[0] = {root, endpoint};

  BootProblem problem;
  problem.kind = ProblemKind::NoBusLeft;
  problem.device = 0x1C;
  problem.function = 4;
  report.problems = {problem};
  report.configReadsKnown = true;
  // The text also turns this count into time at about 1 µs a read: 1234 reads become about 1.2 ms.
  report.configReads = 1234;
  return report;
}

// Compares the whole output, so any change of wording, spacing or line order in the text report
// shows up here. The padding lines count requests, granted or not: one at the root port and two
// behind the switch, the failed one included. Their reads are 0 because SmallReport sets no read
// count on a reserve.
TEST(Report, TextShowsListTreeReservesProblemsAndReads) {
  std::ostringstream out;
  WriteTextReport("small", SmallReport(), {}, out);
  EXPECT_EQ(out.str(),
            "Platform: small\n"
            "Driver entry: Success, hot-plug protocol installed\n"
            "\n"
            "Root controllers: 1\n"
            "   0  00:1C.4  PciRoot(0x0)/Pci(0x1C,0x4)  bytes "
            "02 01 0C 00 D0 41 03 0A 00 00 00 00 01 01 06 00 04 1C 7F FF 04 00\n"
            "\n"
            "Root bridge 0\n"
            "|-- 00:1C.4 root port \"slot 1\", buses 02-21 (32 buses), hot-plug slot, listed root "
            "controller\n"
            "|   |   reserve: 32 buses, memory 100 MiB, prefetchable 300 MiB (64-bit), I/O 8 KiB\n"
            "|   |   alignment: memory mask 0x1 (the default), prefetchable mask 0xFFFFF (1 MiB)\n"
            "|   `-- 02:00.0 switch upstream port, buses 03-21 (31 buses)\n"
            "|       |-- 03:00.0 switch downstream port \"bay\", buses 04-11 (14 buses), hot-plug "
            "slot\n"
            "|       |       reserve: 14 buses, memory 49 MiB, prefetchable 150 MiB (32-bit), I/O "
            "4 KiB\n"
            "|       |       alignment: memory mask 0x1 (the default), prefetchable mask 0x1 (the "
            "default)\n"
            "|       `-- 03:01.0 switch downstream port, buses 12-12 (1 bus), hot-plug slot\n"
            "|               reserve: none: GetResourcePadding answered Out of Resources\n"
            "`-- 00:1F.0 endpoint\n"
            "\n"
            "Root bridge 1: no functions\n"
            "\n"
            "Problems: 1\n"
            "  - root bridge 0, 00:1C.4: no bus number left for the bus below it (buses 01-FF are "
            "taken)\n"
            "Configuration reads by the driver: 1234 (about 1.2 ms of boot time at about 1 µs a "
            "read)\n"
            "  padding requests at root ports: 1 request, 0 reads\n"
            "  padding requests behind one switch: 2 requests, 0 reads\n"
            "  padding requests behind two switches: 0 requests, 0 reads\n"
            "  padding requests deeper: 0 requests, 0 reads\n");
}

// An unknown count must not look like a measured zero. The count is set to 0 here, so the second
// check would catch a report that printed the number without asking configReadsKnown.
TEST(Report, TextSaysWhenReadsCannotBeObserved) {
  BootReport report = SmallReport();
  report.configReadsKnown = false;
  report.configReads = 0;
  std::ostringstream out;
  WriteTextReport("small", report, {}, out);
  EXPECT_NE(out.str().find("Configuration reads by the driver: cannot be observed in this boot\n"),
            std::string::npos);
  EXPECT_EQ(out.str().find("reads by the driver: 0"), std::string::npos);
}

// Amounts that are not whole units, an unusual state and a failed entry are
// shown as they are, not rounded into a tidy figure.
TEST(Report, TextShowsOddValuesExactly) {
  BootReport report;
  report.entryStatus = EFI_OUT_OF_RESOURCES;
  BootNodeReport port = Bridge(PciKind::RootPort, 0, 1, 0, "", 1, 1);
  port.hotPlugController = true;
  // Two masks at the edges: 0x6 plus 1 is 7, not a power of two, so no alignment can be given for
  // it; all ones plus 1 does not fit in 64 bits, so the size has to be written as 2^64.
  // Granularity 48 is neither 32 nor 64 and is printed as a number.
  port.reserve = Reserve(1, 0, 0x6, 0, ~uint64_t{0}, 48, 0);
  // 1048576 + 512 = 1049088, which is not a whole number of MiB, so the text must fall back to
  // bytes. The 3 bytes of I/O do the same for KiB.
  port.reserve.memBytes = kMiB + 512;
  port.reserve.ioBytes = 3;
  port.reserve.hpcState = 1;
  port.reserve.attributes = 1;
  report.rootBridges[1] = {port};
  std::ostringstream out;
  WriteTextReport("odd", report, {}, out);
  EXPECT_NE(out.str().find("Driver entry: Out of Resources, hot-plug protocol NOT installed"),
            std::string::npos)
      << out.str();
  // State and attributes appear only because they differ from the expected 3 and 0; the full text
  // of SmallReport shows neither.
  EXPECT_NE(out.str().find("reserve: 1 bus, memory 1049088 B, prefetchable 0 MiB (granularity "
                           "48), I/O 3 B, state 1 (expected 3), attributes 1 (expected 0)\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("alignment: memory mask 0x6 (not of the form 2^n - 1), prefetchable "
                           "mask 0xFFFFFFFFFFFFFFFF (2^64 B)\n"),
            std::string::npos)
      << out.str();
}

// A bridge the enumerator could give no bus shows that, not "buses 00-00";
// a listed root port keeps its reserve line without a hot-plug slot.
TEST(Report, UnnumberedBridgeAndListedPortWithoutSlotSaySo) {
  BootReport report = SmallReport();
  // Refers into the list that push_back extends below, which may move the nodes, so root must not
  // be used after that call.
  BootNodeReport& root = report.rootBridges[0][0];
  root.hotPlugSlot = false;
  BootNodeReport late = Bridge(PciKind::RootPort, 0, 29, 0, "late", 0, 0);
  report.rootBridges[0].push_back(late);
  std::ostringstream text, json;
  WriteTextReport("small", report, {}, text);
  WriteJsonReport("small", report, {}, json);
  EXPECT_NE(text.str().find("|-- 00:1C.4 root port \"slot 1\", buses 02-21 (32 buses), listed root "
                            "controller\n|   |   reserve: 32 buses"),
            std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("`-- 00:1D.0 root port \"late\", no buses (none was left)\n"),
            std::string::npos)
      << text.str();
  nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json.str());
  // Index 2 is the port just added, after the root port and the endpoint of SmallReport. JSON
  // gives its buses as null rather than 0, so a reader cannot take 0 for a real bus number.
  const auto& lateJson = parsed["hierarchy"]["rootBridge0"][2];
  EXPECT_TRUE(lateJson["secondaryBus"].is_null());
  EXPECT_TRUE(lateJson["subordinateBus"].is_null());
  EXPECT_FALSE(parsed["hierarchy"]["rootBridge0"][0]["hotPlugSlot"]);
  // The request does not hang on the slot flag: with hotPlugSlot cleared the port is still a
  // hot-plug controller and a listed root controller.
  EXPECT_TRUE(parsed["hierarchy"]["rootBridge0"][0]["paddingRequested"]);
}

// Names come from files: a line break, a terminal escape or a stray byte in
// one must not forge a tree line or reach the terminal raw, in either face.
TEST(Report, NamesAreEscapedInTextAndJson) {
  BootReport report = SmallReport();
  // The newline tries to start a line that looks like a tree entry, and 0xFF is a byte that can
  // never occur in valid UTF-8, so the two outputs need different ways to show it.
  report.rootBridges[0][0].name = "x\n|-- 00:00.0 forged\x1B[31m\xFF";
  BootProblem problem;
  problem.kind = ProblemKind::NoBusLeft;
  problem.name = "x\n\x1B[2J";
  report.problems = {problem};
  std::ostringstream text, json;
  WriteTextReport("board\x1B]0;title\x07", report, {"a note\nwith a break"}, text);
  WriteJsonReport("board\x1B]0;title\x07", report, {}, json);
  // Line breaks are not looked for here because both outputs contain their own; the searches below
  // cover those. The cast matters where char is signed: there the byte 0xFF reads as -1 and would
  // never equal 0xFF, so the check could not fail.
  for (char c : text.str() + json.str()) {
    EXPECT_NE(c, '\x1B');
    EXPECT_NE(c, '\x07');
    EXPECT_NE(static_cast<unsigned char>(c), 0xFF);
  }
  EXPECT_NE(text.str().find("Platform: board\\u001B]0;title\\u0007\n"), std::string::npos);
  EXPECT_NE(text.str().find("\"x\\n|-- 00:00.0 forged\\u001B[31m\\xFF\", buses"), std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("  - root bridge 0, 00:00.0 \"x\\n\\u001B[2J\": no bus number left"),
            std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("  - a note\\nwith a break\n"), std::string::npos);
  EXPECT_EQ(text.str().find("forged\n"), std::string::npos);
  nlohmann::json parsed = nlohmann::json::parse(json.str());
  // Parsing undoes the JSON escapes, so the newline and the escape character come back as they
  // were. The invalid byte does not: JSON holds U+FFFD, in UTF-8 EF BF BD, where the text report
  // spells it \xFF.
  EXPECT_EQ(parsed["hierarchy"]["rootBridge0"][0]["name"],
            "x\n|-- 00:00.0 forged\x1B[31m\xEF\xBF\xBD");
}

TEST(Report, JsonHoldsTheSameFactsWithReadsLast) {
  std::ostringstream out;
  WriteJsonReport("small", SmallReport(), {"a note"}, out);
  // ordered_json keeps the keys in the order they were written; plain nlohmann::json sorts them,
  // and the order check below would then test nothing about the writer.
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(out.str());

  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"platform", "entryStatus", "protocolInstalled", "rootHpcs",
                                      "hierarchy", "apertures", "unnamedHotPlugRootPorts", "notes",
                                      "problems", "requestReads", "configReads"}));
  EXPECT_EQ(json["entryStatus"], "Success");
  EXPECT_EQ(json["rootHpcs"][0]["pathBytes"], "02010C00D041030A0000000001010600041C7FFF0400");
  EXPECT_EQ(json["rootHpcs"][0]["device"], 28);
  EXPECT_EQ(json["rootHpcs"][0]["pathText"], "PciRoot(0x0)/Pci(0x1C,0x4)");
  EXPECT_EQ(json["notes"], nlohmann::ordered_json::array({"a note"}));
  EXPECT_EQ(json["configReads"], 1234);

  const auto& root = json["hierarchy"]["rootBridge0"][0];
  EXPECT_EQ(root["kind"], "rootPort");
  EXPECT_EQ(root["secondaryBus"], 2);
  EXPECT_EQ(root["subordinateBus"], 0x21);
  EXPECT_TRUE(root["hotPlugSlot"]);
  EXPECT_TRUE(root["listedRootHpc"]);
  EXPECT_TRUE(root["paddingRequested"]);
  EXPECT_EQ(root["reserve"]["busNumbers"], 32);
  // JSON carries raw bytes, not the rounded units of the text, so 300 MiB is expected as
  // 314572800.
  EXPECT_EQ(root["reserve"]["pmemBytes"], 300 * kMiB);
  EXPECT_EQ(root["reserve"]["pmemAlignMask"], 0xFFFFF);
  EXPECT_EQ(root["reserve"]["pmemGranularity"], 64);
  // Walks from the root port to the switch upstream port and on to its second downstream port, the
  // one whose request failed.
  const auto& failed = root["children"][0]["children"][1];
  EXPECT_EQ(failed["reserve"]["status"], "Out of Resources");
  const auto& endpoint = json["hierarchy"]["rootBridge0"][1];
  // A function that is no bridge leaves these keys out altogether, unlike a bridge without a bus,
  // which keeps them as null.
  EXPECT_FALSE(endpoint.contains("secondaryBus"));
  EXPECT_FALSE(endpoint.contains("hotPlugSlot"));
  EXPECT_FALSE(endpoint.contains("reserve"));
  EXPECT_TRUE(json["hierarchy"]["rootBridge1"].empty());

  // Without the count the key stays, as null, and dropping it leaves equal
  // answers equal.
  BootReport unobserved = SmallReport();
  // configReads still holds 1234 here, so a null in the output shows that the flag decides and not
  // the number.
  unobserved.configReadsKnown = false;
  std::ostringstream other;
  WriteJsonReport("small", unobserved, {"a note"}, other);
  nlohmann::ordered_json otherJson = nlohmann::ordered_json::parse(other.str());
  EXPECT_TRUE(otherJson["configReads"].is_null());
  EXPECT_TRUE(otherJson["requestReads"][0]["configReads"].is_null());
  // Both keys depend on whether reads were observed, the second through the count in each request,
  // so both must go before the two documents can be compared.
  for (const char* key : {"configReads", "requestReads"}) {
    json.erase(key);
    otherJson.erase(key);
  }
  EXPECT_EQ(json, otherJson);
}

TEST(Report, StatusTextNamesKnownCodesAndShowsOthersInHex) {
  EXPECT_EQ(StatusText(EFI_SUCCESS), "Success");
  EXPECT_EQ(StatusText(EFI_INVALID_PARAMETER), "Invalid Parameter");
  // EfiErrorCode sets the top bit, and 34 is 0x22, which gives 8000000000000022: a code without a
  // name is shown as 16 hex digits.
  EXPECT_EQ(StatusText(EfiErrorCode(34)), "8000000000000022");
}

// The names are the print engine's, warnings included, so a status reads the
// same in the report as in the driver's own %r text.
TEST(Report, StatusTextTakesThePrintEnginesNames) {
  EXPECT_EQ(StatusText(EFI_WARN_STALE_DATA), "Warning Stale Data");
  EXPECT_EQ(StatusText(EFI_WRITE_PROTECTED), "Write Protected");
  EXPECT_EQ(StatusText(EFI_COMPROMISED_DATA), "Compromised Data");
  EXPECT_EQ(StatusText(6), "0000000000000006");  // the first warning without a name
}

// Each request's reads in both faces, summed in the text by the switch
// upstream ports above the port; three or more count as deeper.
TEST(Report, RequestReadsAreSummedBySwitchesAbove) {
  BootReport report;
  report.configReadsKnown = true;
  // The total is printed separately and need not match the requests, whose reads add up to 1 + 200
  // + 100 + 5000 = 5301.
  report.configReads = 7777;
  BootNodeReport deepest = Bridge(PciKind::SwitchDownstream, 9, 0, 0, "", 10, 10);
  // This flag alone makes a port count as a padding request; neither hotPlugSlot nor listedRootHpc
  // is set on any port in this test.
  deepest.hotPlugController = true;
  deepest.reserve.configReads = 5000;
  BootNodeReport node = deepest;
  // Builds the chain from the inside out: each pass puts a switch upstream port over the tree so
  // far and a padded port over that. The passes give the new port 100, 200 and 400 reads, so the
  // first one ends up deepest of the three. After the loop the outermost port becomes the root
  // port and its 400 is replaced by 1. From the top the reads are therefore 1, 200, 100 and 5000,
  // with 0, 1, 2 and 3 switches above.
  for (int level = 0; level < 3; ++level) {
    BootNodeReport upstream = Bridge(PciKind::SwitchUpstream, 8, 0, 0, "", 9, 10);
    upstream.children = {node};
    BootNodeReport port = Bridge(PciKind::SwitchDownstream, 7, 0, 0, "", 8, 10);
    port.hotPlugController = true;
    port.reserve.configReads = 100u << level;
    port.children = {upstream};
    node = port;
  }
  node.kind = PciKind::RootPort;
  node.reserve.configReads = 1;
  report.rootBridges[1] = {node};

  std::ostringstream text;
  WriteTextReport("deep", report, {}, text);
  EXPECT_NE(text.str().find("  padding requests at root ports: 1 request, 1 read\n"
                            "  padding requests behind one switch: 1 request, 200 reads\n"
                            "  padding requests behind two switches: 1 request, 100 reads\n"
                            "  padding requests deeper: 1 request, 5000 reads\n"),
            std::string::npos)
      << text.str();

  std::ostringstream json;
  WriteJsonReport("deep", report, {}, json);
  const auto requests = nlohmann::ordered_json::parse(json.str())["requestReads"];
  // Has to stop the test on a mismatch, since the lines below index up to 3. The requests are
  // listed from the root port downwards, so index 3 is the innermost port, on bus 9.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0]["switchesAbove"], 0);
  EXPECT_EQ(requests[0]["configReads"], 1);
  EXPECT_EQ(requests[3]["bus"], 9);
  EXPECT_EQ(requests[3]["switchesAbove"], 3);
  EXPECT_EQ(requests[3]["configReads"], 5000);
}

}  // namespace

namespace {

// Counts the listed root controllers that sit at one of the given device numbers, whatever their
// function. A device given twice would be counted twice, so callers pass distinct numbers.
size_t ListedAtDevices(const BootReport& report, std::initializer_list<int> devices) {
  size_t count = 0;
  for (const RootHpcReport& hpc : report.rootHpcs) {
    for (int device : devices) count += hpc.device == device ? 1 : 0;
  }
  return count;
}

// Ends each note with a line break, so that one search covers all notes and a failure prints them
// readably. No notes give an empty string, which the chipset test relies on.
std::string Joined(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& note : notes) text += note + "\n";
  return text;
}

struct ChipsetCase {
  const char* name;
  uint16_t deviceId;
  bool present;
  size_t listed;     // of PCH root ports 0 and 20, both switched on
  const char* note;  // expected in the notes, or "" for none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChipsetCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ChipsetCase& c, std::ostream* os) { *os << c.name; }

class ReportNotesChipsetTest : public ::testing::TestWithParam<ChipsetCase> {};

// The notes' chipset table against the linked driver: what it lists for each
// Device ID family is what the notes explain.
TEST_P(ReportNotesChipsetTest, ExplainsWhatTheDriverLeavesOut) {
  const ChipsetCase& c = GetParam();
  PlatformSpec platform;
  // The Device ID is filled in even when present is false; the "Absent" case uses one that is
  // otherwise recognised, so only the missing function can explain its empty list.
  platform.chipset.deviceId = c.deviceId;
  platform.chipset.present = c.present;
  platform.pchSetup.present = true;
  platform.pchSetup.rootPortHotPlug[0] = 1;
  platform.pchSetup.rootPortHotPlug[20] = 1;
  BootReport report = BootPlatform(platform, {});
  // An error in the boot itself ends the test here, before an empty list could be mistaken for the
  // driver's answer.
  ASSERT_TRUE(report.error.empty()) << report.error;
  EXPECT_EQ(ListedAtDevices(report, {27, 28, 29}), c.listed);
  std::string notes = Joined(ReportNotes(platform, report));
  // An empty expectation is strict: there must be no note at all. Otherwise the text only has to
  // occur somewhere, so further notes are allowed.
  if (*c.note == '\0') {
    EXPECT_EQ(notes, "");
  } else {
    EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
  }
}

// 0x7A80 and 0x7A9F differ only in their low five bits and list both ports; 0x7AA0, the next
// value, is not recognised and lists none. With 12 root ports the valid indexes are 0 to 11, so
// port 0 is listed and port 20 is not, which gives 1. The names become part of the test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportNotesChipsetTest,
    ::testing::Values(
        ChipsetCase{"Generation4", 0x7A80, true, 2, ""},
        ChipsetCase{"Generation4LowBitsVary", 0x7A9F, true, 2, ""},
        ChipsetCase{"Generation3", 0x5480, true, 1,
                    "PchSetup switches on PCH root port 20, but the chipset (0x5480) has 12 PCH "
                    "root ports, so the driver does not list it"},
        ChipsetCase{"Generation5", 0x5185, true, 1, "the chipset (0x5185) has 12 PCH root ports"},
        ChipsetCase{"Unrecognised", 0x7AA0, true, 0,
                    "PchSetup switches on PCH root ports 0 and 20, but the driver does not "
                    "recognise the chipset's Device ID 0x7AA0 (00:1F.0), so it lists no PCH root "
                    "port"},
        ChipsetCase{"Absent", 0x7A80, false, 0, "no chipset function answers at 00:1F.0"}),
    [](const ::testing::TestParamInfo<ChipsetCase>& info) { return info.param.name; });

// An import lays the chipset as a function of the tree at 00:1F.0, not as
// the platform file's chipset: the notes read the Device ID the driver reads.
TEST(ReportNotes, ChipsetLaidAsAFunctionOfTheTree_IsTheChipset) {
  const struct {
    uint16_t deviceId;
    size_t listed;
    const char* note;
  } cases[] = {
      {0x7A80, 2, ""},
      {0x7AA0, 0, "the driver does not recognise the chipset's Device ID 0x7AA0 (00:1F.0)"},
  };
  for (const auto& c : cases) {
    // Tells the cases apart in a failure message; the number is shown in decimal, so 0x7AA0
    // appears as 31392.
    SCOPED_TRACE(c.deviceId);
    PlatformSpec platform;
    // With the platform's own chipset off, the node at device 31 (0x1F) is the one place the
    // Device ID can come from.
    platform.chipset.present = false;
    PciNodeSpec chipset = MakePciNode(PciKind::Endpoint, 31, 0, "chipset");
    chipset.deviceId = c.deviceId;
    platform.rootBridges[0].push_back(chipset);
    platform.pchSetup.present = true;
    platform.pchSetup.rootPortHotPlug[0] = 1;
    platform.pchSetup.rootPortHotPlug[20] = 1;
    BootReport report = BootPlatform(platform, {});
    ASSERT_TRUE(report.error.empty()) << report.error;
    EXPECT_EQ(ListedAtDevices(report, {27, 28, 29}), c.listed);
    std::string notes = Joined(ReportNotes(platform, report));
    EXPECT_EQ(notes.find("no chipset function answers"), std::string::npos) << notes;
    // An empty note is found in any string, so the first case rests on its listed count and on the
    // check above.
    EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
  }
}

// Each source is present here but contributes nothing, and the note has to give a separate reason
// for each. The second half leaves all three out and expects different words.
TEST(ReportNotes, EmptyListSaysWhatEachSourceLacks) {
  PlatformSpec platform;
  platform.pchSetup.present = true;
  // 4000 bytes do not fit the 2060 the driver reads into, so the port switched on in the next line
  // is never seen. This also adds a note of its own, which the closing note refers back to with
  // "see above".
  platform.pchSetup.size = 4000;
  platform.pchSetup.rootPortHotPlug[4] = 1;
  platform.saPortPolicy.protocolPresent = true;
  platform.integratedPortHotPlugHob.present = true;
  // Switched on but given no location, so the driver has no place to list it at.
  platform.integratedPortHotPlugHob.hotPlug[0] = 1;
  BootReport report = BootPlatform(platform, {});
  ASSERT_TRUE(report.rootHpcs.empty());
  EXPECT_EQ(ReportNotes(platform, report),
            (std::vector<std::string>{
                "PchSetup is 4000 bytes, more than the 2060 the driver reads it into: GetVariable "
                "answers Buffer Too Small, so no PCH root port is listed and no PCH root port "
                "amount is read",
                "no root controller is listed: PchSetup cannot be read (see above); the SA port "
                "policy switches no SA root port on (hotPlug); no switched-on integrated port has "
                "a location (see integratedPortConfig in docs/platform-format.md)"}));

  PlatformSpec bare;
  BootReport bareReport = BootPlatform(bare, {});
  EXPECT_EQ(ReportNotes(bare, bareReport),
            (std::vector<std::string>{
                "no root controller is listed: there is no PchSetup variable; there is no SA port "
                "policy protocol; there is no integrated-port hot-plug HOB"}));
}

// Below the switch-hierarchy example's 100 MiB root port the four padded
// ports reserve 146 MiB, and its range outgrows its 32-bus reserve.
TEST(ReportNotes, ReservesBelowAPortBeyondItsOwnAreNoted) {
  PlatformSpec platform;
  std::string error;
  // The expected figures depend on this example file in the source tree: changing its buses or
  // amounts means changing the notes below. Loading must succeed before the boot, as a half-filled
  // platform would give misleading notes.
  ASSERT_TRUE(LoadPlatformFile(std::string(HPCPAD_SOURCE_DIR) + "/examples/switch-hierarchy.json",
                               &platform, &error))
      << error;
  BootReport report = BootPlatform(platform, {});
  // The whole list is compared, so an additional note or another order fails too. The bus note
  // comes first (45 against 32), then memory and I/O together in one note.
  EXPECT_EQ(ReportNotes(platform, report),
            (std::vector<std::string>{
                "root bridge 0, 00:1C.4 \"R\": its range holds 45 buses, more than its 32-bus "
                "reserve: the enumerator closes a range only after numbering everything below "
                "it, the reserves of the ports there included",
                "root bridge 0, 00:1C.4 \"R\": the 4 padded ports below it reserve 146 MiB of "
                "memory (its own: 100 MiB), 12 KiB of I/O (its own: 8 KiB), as the division "
                "behind switches gives them (docs/report.md)"}));
}

}  // namespace
