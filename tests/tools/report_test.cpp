#include "tools/report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "include/efi_status.h"

namespace {

constexpr uint64_t kMiB = 1u << 20;

ReserveReport Reserve(uint64_t buses, uint64_t memMb, uint64_t memAlignMask, uint64_t pmemMb,
                      uint64_t pmemAlignMask, uint64_t granularity, uint64_t ioKb) {
  ReserveReport reserve;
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
  hpc.pathBytes = {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0x00, 0x00, 0x00,
                   0x00, 0x01, 0x01, 0x06, 0x00, 0x04, 0x1C, 0x7F, 0xFF, 0x04, 0x00};
  report.rootHpcs.push_back(hpc);

  BootNodeReport root = Bridge(PciKind::RootPort, 0, 28, 4, "slot 1", 2, 0x21);
  root.hotPlugController = true;
  root.listedRootHpc = true;
  root.reserve = Reserve(32, 100, 1, 300, 0xFFFFF, 64, 8);
  BootNodeReport upstream = Bridge(PciKind::SwitchUpstream, 2, 0, 0, "", 3, 0x21);
  BootNodeReport port0 = Bridge(PciKind::SwitchDownstream, 3, 0, 0, "bay", 4, 0x11);
  port0.hotPlugController = true;
  port0.reserve = Reserve(14, 49, 1, 150, 1, 32, 4);
  BootNodeReport port1 = Bridge(PciKind::SwitchDownstream, 3, 1, 0, "", 0x12, 0x12);
  port1.hotPlugController = true;
  port1.reserve.status = EFI_OUT_OF_RESOURCES;
  upstream.children = {port0, port1};
  root.children = {upstream};
  BootNodeReport endpoint;
  endpoint.bus = 0;
  endpoint.device = 31;
  report.rootBridges[0] = {root, endpoint};

  report.problems = {"00:1C.4: example problem"};
  report.configReadsKnown = true;
  report.configReads = 1234;
  return report;
}

TEST(Report, TextShowsListTreeReservesProblemsAndReads) {
  std::ostringstream out;
  WriteTextReport("small", SmallReport(), out);
  EXPECT_EQ(out.str(),
            "Platform: small\n"
            "Driver entry: Success, hot-plug protocol installed\n"
            "\n"
            "Root controllers: 1\n"
            "   0  device 28 function 4  "
            "02 01 0C 00 D0 41 03 0A 00 00 00 00 01 01 06 00 04 1C 7F FF 04 00\n"
            "\n"
            "Root bridge 0\n"
            "|-- 00:1C.4 root port \"slot 1\", buses 02-21, hot-plug, root controller\n"
            "|   |   reserve: 32 buses, memory 100 MiB (align 2 B), prefetchable 300 MiB "
            "(align 1 MiB, 64-bit), I/O 8 KiB\n"
            "|   `-- 02:00.0 switch upstream port, buses 03-21\n"
            "|       |-- 03:00.0 switch downstream port \"bay\", buses 04-11, hot-plug\n"
            "|       |       reserve: 14 buses, memory 49 MiB (align 2 B), prefetchable 150 MiB "
            "(align 2 B, 32-bit), I/O 4 KiB\n"
            "|       `-- 03:01.0 switch downstream port, buses 12-12, hot-plug\n"
            "|               reserve: no reserve: Out of Resources\n"
            "`-- 00:1F.0 endpoint\n"
            "\n"
            "Root bridge 1: no functions\n"
            "\n"
            "Problems: 1\n"
            "  - 00:1C.4: example problem\n"
            "Configuration reads by the driver: 1234 (about 1.2 ms of boot time at about 1 µs a "
            "read)\n");
}

TEST(Report, TextSaysWhenReadsCannotBeObserved) {
  BootReport report = SmallReport();
  report.configReadsKnown = false;
  report.configReads = 0;
  std::ostringstream out;
  WriteTextReport("small", report, out);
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
  port.reserve = Reserve(1, 0, 0x6, 0, ~uint64_t{0}, 48, 0);
  port.reserve.memBytes = kMiB + 512;
  port.reserve.ioBytes = 3;
  port.reserve.hpcState = 1;
  port.reserve.attributes = 1;
  report.rootBridges[1] = {port};
  std::ostringstream out;
  WriteTextReport("odd", report, out);
  EXPECT_NE(out.str().find("Driver entry: Out of Resources, hot-plug protocol NOT installed"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("reserve: 1 bus, memory 1049088 B (align mask 0x6), prefetchable 0 MiB "
                           "(align 2^64 B, granularity 48), I/O 3 B, state 1, attributes 1"),
            std::string::npos)
      << out.str();
}

TEST(Report, JsonHoldsTheSameFactsWithReadsLast) {
  std::ostringstream out;
  WriteJsonReport("small", SmallReport(), out);
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(out.str());

  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"platform", "entryStatus", "protocolInstalled",
                                            "rootHpcs", "hierarchy", "apertures", "problems",
                                            "configReads"}));
  EXPECT_EQ(json["entryStatus"], "Success");
  EXPECT_EQ(json["rootHpcs"][0]["pathBytes"], "02010C00D041030A0000000001010600041C7FFF0400");
  EXPECT_EQ(json["rootHpcs"][0]["device"], 28);
  EXPECT_EQ(json["configReads"], 1234);

  const auto& root = json["hierarchy"]["rootBridge0"][0];
  EXPECT_EQ(root["kind"], "rootPort");
  EXPECT_EQ(root["secondaryBus"], 2);
  EXPECT_EQ(root["subordinateBus"], 0x21);
  EXPECT_EQ(root["reserve"]["busNumbers"], 32);
  EXPECT_EQ(root["reserve"]["pmemBytes"], 300 * kMiB);
  EXPECT_EQ(root["reserve"]["pmemAlignMask"], 0xFFFFF);
  EXPECT_EQ(root["reserve"]["pmemGranularity"], 64);
  const auto& failed = root["children"][0]["children"][1];
  EXPECT_EQ(failed["reserve"]["status"], "Out of Resources");
  const auto& endpoint = json["hierarchy"]["rootBridge0"][1];
  EXPECT_FALSE(endpoint.contains("secondaryBus"));
  EXPECT_FALSE(endpoint.contains("reserve"));
  EXPECT_TRUE(json["hierarchy"]["rootBridge1"].empty());

  // Without the count the key stays, as null, and dropping it leaves equal
  // answers equal.
  BootReport unobserved = SmallReport();
  unobserved.configReadsKnown = false;
  std::ostringstream other;
  WriteJsonReport("small", unobserved, other);
  nlohmann::ordered_json otherJson = nlohmann::ordered_json::parse(other.str());
  EXPECT_TRUE(otherJson["configReads"].is_null());
  json.erase("configReads");
  otherJson.erase("configReads");
  EXPECT_EQ(json, otherJson);
}

TEST(Report, StatusTextNamesKnownCodesAndShowsOthersInHex) {
  EXPECT_EQ(StatusText(EFI_SUCCESS), "Success");
  EXPECT_EQ(StatusText(EFI_INVALID_PARAMETER), "Invalid Parameter");
  EXPECT_EQ(StatusText(EfiErrorCode(34)), "8000000000000022");
}

}  // namespace
