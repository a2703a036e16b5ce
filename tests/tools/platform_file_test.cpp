/*
 * Feeds JSON text and files to the platform reader and compares the resulting PlatformSpec, or the
 * single error line, with what is expected. Refusals run as a table of bad texts, accepted input
 * is checked field by field, and specs are often compared through their written text, so the
 * reader and the writer check each other. Further tests hold the example files, the platform
 * command and the format document to the same schema. The last two resolve key paths to types and
 * to fields that can be read and set. Each test builds its own PlatformSpec, so none depends on
 * the order they run in.
 */
#include "tools/platform/platform_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/platform/default_platform.h"
#include "tools/commands/commands.h"
#include "tools/platform/platform_file_schema.h"

namespace {

// Rooted at the source tree given at build time, so the tests find the examples whatever folder
// they are started from.
const std::string kExamples = std::string(HPCPAD_SOURCE_DIR) + "/examples";

// One text the reader must refuse. The name becomes part of the test's name, so it must be unique
// in the table and made of letters and digits.
struct FileErrorCase {
  const char* name;
  std::string text;
  std::string error;  // the whole line, or its start when it ends in "..."
};

// GoogleTest finds this by argument lookup, which is why it sits in the same namespace as the
// struct. Without it a failing case would be shown as raw bytes instead of by its name.
void PrintTo(const FileErrorCase& c, std::ostream* os) { *os << c.name; }

// Builds a chain of nested switches, one node per level, ending in an empty children array.
// Deep(1) gives one switchDownstream node holding "children": [], so Deep(n) has n nodes but n + 1
// nested arrays. The arrays are what the depth limit counts: Deep(63) has 64 and Deep(64) has 65.
std::string Deep(int levels) {
  std::string text = R"({"pci": {"rootBridge0": )";
  for (int i = 0; i < levels; ++i)
    text += R"([{"kind": "switchDownstream", "device": 0, "children": )";
  // The innermost array holds no node, yet it still counts as a level of its own.
  text += "[]";
  // Each level opened an array and then an object, so they close in the opposite order.
  for (int i = 0; i < levels; ++i) text += "}]";
  return text + "}}";
}

// Each text has one mistake, and the error must give the full path to it, list indices included.
// Some rows lean on defaults: FunctionUsedTwice leaves out the first child's function, which reads
// as 0 and so meets the explicit 0, and ChipsetFunctionTaken never mentions the chipset, which is
// present unless switched off. Limits are tried just past their edge: 25 elements for 24, device
// 32 for 0..31, and 3 bytes at offset 2, which end at 5 in a variable of 4 bytes.
const FileErrorCase kFileErrors[] = {
    {"BadJson", "{\"name\": }", "p.json: not valid JSON: parse error at line 1, column 10: ..."},
    {"EmptyText", "", "p.json: not valid JSON: ..."},
    {"TopLevelArray", "[]", "p.json: expected an object at the top, got an array of 0 elements"},
    {"UnknownTopKey", R"({"nmae": "x"})",
     "p.json: nmae: unknown key (expected one of name, description, chipset, variables, hobs, "
     "protocols, pci, apertures)"},
    {"UnknownNestedKey", R"({"variables": {"PchSetup": {"portBusCont": []}}})",
     "p.json: variables.PchSetup.portBusCont: unknown key ..."},
    {"KeyGivenTwice", R"({"hobs": {"extra": [{"guid": "x", "guid": "y"}]}})",
     "p.json: hobs.extra[0].guid: key given twice"},
    // A key holding an escaped line break, given twice: found by fuzzing,
    // its path split the error line in two.
    {"KeyWithLineBreakGivenTwice",
     R"({"pci": {"rootBridge0": [{"kind": "endpoint", "device": 0, "ki\nd": 0, "ki\nd": 1}]}})",
     R"(p.json: pci.rootBridge0[0]."ki\nd": key given twice)"},
    {"WrongTypeBool", R"({"chipset": {"present": 1}})",
     "p.json: chipset.present: expected true or false, got 1"},
    {"WrongTypeArray", R"({"variables": {"SaSetup": {"portBusCount": 4}}})",
     "p.json: variables.SaSetup.portBusCount: expected an array of at most 4 elements, got 4"},
    {"WrongTypeString", R"({"name": 7})", "p.json: name: expected a string, got 7"},
    {"OutOfRange", R"({"variables": {"PchSetup": {"portBusCount": [0, 0, 0, 300]}}})",
     "p.json: variables.PchSetup.portBusCount[3]: expected an integer 0..255, got 300"},
    {"OutOfRangeHexString", R"({"chipset": {"deviceId": "0x1FFFF"}})",
     "p.json: chipset.deviceId: expected an integer 0..65535, got \"0x1FFFF\""},
    {"Negative", R"({"variables": {"PchSetup": {"portMemSizeMb": [-1]}}})",
     "p.json: variables.PchSetup.portMemSizeMb[0]: expected an integer 0..65535, got -1"},
    {"Fraction", R"({"variables": {"SaSetup": {"portIoSizeKb": [1.5]}}})",
     "p.json: variables.SaSetup.portIoSizeKb[0]: expected an integer 0..255, got 1.5"},
    {"DecimalString", R"({"variables": {"Setup": {"paddingOverrideMaster": "1"}}})",
     "p.json: variables.Setup.paddingOverrideMaster: expected true, false or an integer 0..255, "
     "got \"1\""},
    {"ArrayTooLong",
     R"({"variables": {"PchSetup": {"rootPortHotPlug": [1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]}}})",
     "p.json: variables.PchSetup.rootPortHotPlug: expected at most 24 elements, got 25"},
    {"RecordsTooLong", R"({"protocols": {"controllerPadding": {"records": [{}, {}, {}]}}})",
     "p.json: protocols.controllerPadding.records: expected at most 2 elements, got 3"},
    {"BadHexDigit", R"({"variables": {"Setup": {"raw": [{"offset": 0, "bytes": "0G"}]}}})",
     "p.json: variables.Setup.raw[0].bytes: expected hex bytes ..."},
    {"OddHexDigits", R"({"variables": {"Setup": {"raw": [{"offset": 0, "bytes": "010"}]}}})",
     "p.json: variables.Setup.raw[0].bytes: expected hex bytes ..."},
    {"RawPastSize",
     R"({"variables": {"SaSetup": {"size": 4, "raw": [{"offset": 2, "bytes": "01 02 03"}]}}})",
     "p.json: variables.SaSetup.raw[0]: 3 bytes at offset 2 run past the size of 4 bytes"},
    {"RawWithoutOffset", R"({"variables": {"Setup": {"raw": [{"bytes": "01"}]}}})",
     "p.json: variables.Setup.raw[0].offset: required key is missing"},
    {"BadGuid",
     R"({"hobs": {"extra": [{"guid": "74A81EAA-033C-4783-BE2B-848574A697B", "data": ""}]}})",
     "p.json: hobs.extra[0].guid: expected a GUID ..."},
    {"BothFunctionForms", R"({"chipset": {"rootPortFunctions": [0], "functionRegisters": [0]}})",
     "p.json: chipset.functionRegisters: give either rootPortFunctions or functionRegisters, not "
     "both"},
    {"FunctionOutOfRange", R"({"chipset": {"rootPortFunctions": [0, 8]}})",
     "p.json: chipset.rootPortFunctions[1]: expected an integer 0..7, got 8"},
    {"PciDeviceOutOfRange", R"({"pci": {"rootBridge1": [{"kind": "rootPort", "device": 32}]}})",
     "p.json: pci.rootBridge1[0].device: expected an integer 0..31, got 32"},
    {"PciKindMissing", R"({"pci": {"rootBridge0": [{"device": 1}]}})",
     "p.json: pci.rootBridge0[0].kind: required key is missing"},
    {"PciKindUnknown", R"({"pci": {"rootBridge0": [{"kind": "rootport", "device": 1}]}})",
     "p.json: pci.rootBridge0[0].kind: expected one of rootPort, ..."},
    {"EndpointWithChildren",
     R"({"pci": {"rootBridge0": [{"kind": "endpoint", "device": 1, "children": []}]}})",
     "p.json: pci.rootBridge0[0].children: an endpoint has no bus below it"},
    {"FunctionUsedTwice",
     R"({"pci": {"rootBridge0": [{"kind": "rootPort", "device": 1, "children": [
         {"kind": "endpoint", "device": 0}, {"kind": "endpoint", "device": 0, "function": 0}]}]}})",
     "p.json: pci.rootBridge0[0].children[1]: device 0 function 0 is already used by "
     "pci.rootBridge0[0].children[0]"},
    {"ChipsetFunctionTaken", R"({"pci": {"rootBridge0": [{"kind": "endpoint", "device": 31}]}})",
     "p.json: pci.rootBridge0[0]: device 31 function 0 is the chipset's function ..."},
};

// Compares whole lines unless the expected text ends in three dots, which are dropped so that only
// the start has to agree. "p.json: not valid JSON: ..." accepts whatever the JSON library says
// after the last colon and space.
bool Matches(const std::string& actual, const std::string& expected) {
  const std::string ellipsis = "...";
  // The length test comes first because the subtraction on the next line is unsigned and would
  // wrap for a text shorter than three characters.
  if (expected.size() >= ellipsis.size() &&
      expected.compare(expected.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
    std::string start = expected.substr(0, expected.size() - ellipsis.size());
    // An actual line shorter than the start compares as unequal and is not read past its end, so a
    // cut-off message fails the match.
    return actual.compare(0, start.size(), start) == 0;
  }
  return actual == expected;
}

// Holds no state; it exists to tie the parameter type to the test below.
class PlatformFileErrorTest : public ::testing::TestWithParam<FileErrorCase> {};

// Runs once per row of kFileErrors, always under the source name p.json that the expected lines
// begin with.
TEST_P(PlatformFileErrorTest, NamesTheKeyPathOnOneLine) {
  const FileErrorCase& c = GetParam();
  PlatformSpec platform;
  std::string error;
  // Stops here if the text is accepted, since the error line has no meaning then.
  ASSERT_FALSE(ParsePlatformText(c.text, "p.json", &platform, &error));
  // Checked apart from the match, because a row ending in three dots leaves the rest of the line
  // unexamined and a line break there would go unnoticed.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_TRUE(Matches(error, c.error)) << error;
}

// Names each test after its row instead of its index, so adding a row in the middle does not
// rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, PlatformFileErrorTest, ::testing::ValuesIn(kFileErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Nesting is bounded before anything walks the tree recursively: a 65th
// level fits the JSON reader's limit (tests/tools/text_input_test.cpp), and
// the schema refuses it.
TEST(PlatformFile, HierarchyDeeperThanBusNumbersAllowIsAnError) {
  PlatformSpec platform;
  std::string error;
  // The deepest hierarchy still taken: 64 nested arrays, the last of them empty.
  EXPECT_TRUE(ParsePlatformText(Deep(63), "p.json", &platform, &error)) << error;
  ASSERT_FALSE(ParsePlatformText(Deep(64), "p.json", &platform, &error));
  // The full path repeats .children[0] dozens of times, so only its start is compared here and its
  // end, with the reason, in the next check.
  EXPECT_TRUE(Matches(error, "p.json: pci.rootBridge0[0].children[0].children[0]...")) << error;
  EXPECT_NE(error.find(".children: the hierarchy is deeper than 64 levels"), std::string::npos)
      << error;
}

// A number no type holds is refused by the JSON reader past its syntax
// check; the line still names its source first, as every other.
TEST(PlatformFile, NumberBeyondEveryType_IsALineNamingTheSource) {
  PlatformSpec platform;
  std::string error;
  // The name key wants a string, but the number fails while the JSON is being read, before the
  // schema looks at types, so overflow is the error reported.
  EXPECT_FALSE(ParsePlatformText(R"({"name": 1e997})", "p.json", &platform, &error));
  // Compared whole, so a prefix or code the JSON library puts before its message would fail the
  // test.
  EXPECT_EQ(error, "p.json: number overflow parsing '1e997'");
}

// The same error string serves all three failures, and the exact comparisons show that each one
// replaces the earlier text instead of adding to it.
TEST(PlatformFile, MissingFileAndDirectoryAreOneLineErrors) {
  PlatformSpec platform;
  std::string error;
  EXPECT_FALSE(LoadPlatformFile(kExamples + "/no-such.json", &platform, &error));
  // The reason in brackets is the system's own text for the failed open.
  EXPECT_EQ(error, "cannot open " + kExamples + "/no-such.json (No such file or directory)");
  EXPECT_FALSE(LoadPlatformFile(kExamples, &platform, &error));
  EXPECT_EQ(error, kExamples + ": is a directory");
  // /dev/zero never reaches an end and reports no useful size, so the loader has to stop by
  // counting what it reads. The limit is 16 * 1024 * 1024 = 16777216 bytes.
  EXPECT_FALSE(LoadPlatformFile("/dev/zero", &platform, &error));
  EXPECT_EQ(error, "/dev/zero: is larger than 16777216 bytes");
}

// Every key, each with a value of its own, must land in its own field.
TEST(PlatformFile, EveryKeyLandsInItsField) {
  // Values differ between neighbouring keys so that two swapped fields show up. Several arrays are
  // shorter than their fields, to show that missing elements keep their defaults, and numbers
  // appear both as plain integers and as hex strings.
  const std::string text = R"({
    "name": "all keys",
    "description": "ignored",
    "chipset": {"deviceId": "0x5481", "present": false, "rootPortFunctions": [7, 6, 5, 4, 3]},
    "variables": {
      "PchSetup": {"size": 2061, "rootPortHotPlug": [0, true, 2], "portBusCount": [0, 0, 9],
                   "portMemSizeMb": [0, "0x1234"], "portIoSizeKb": [0, 0, 0, 7],
                   "raw": [{"offset": 591, "bytes": "01 02"}]},
      "SaSetup": {"present": false, "size": 10, "portBusCount": [1, 2, 3, 4],
                  "portMemSizeMb": [5, 6, 7, 65535], "portIoSizeKb": [9, 10, 11, 12],
                  "pmem64BitEnable": true},
      "Setup": {"size": 3000, "controllerOverrideEnable": 2, "integratedOverrideEnable": 3,
                "controllerEnable": [4, 5], "integratedPortEnable": [6, 7, 8, 9],
                "paddingOverrideMaster": 10, "raw": [{"offset": 2999, "bytes": "FF"}]}
    },
    "hobs": {
      "present": false,
      "integratedPortConfig": {"valid": true, "function": [3, 2, 1, 0], "enable": [0, 1, 0, 1]},
      "integratedPortHotPlug": {"present": false, "hotPlug": [1, 0, 1]},
      "controllerHandOff": {"controllers": [{"present": 0, "portKind": 2, "rootPortNumber": 3},
                                            {"portKind": 1, "rootPortNumber": 28}]},
      "extra": [{"guid": "74A81EAA-033C-4783-BE2B-848574A697B7", "data": "AABB"}]
    },
    "protocols": {
      "saPortPolicy": {"blockPresent": false, "hotPlug": [0, 0, 0, 1]},
      "controllerPadding": {"records": [{}, {"busCount": 1, "memAlignBits": 2, "memSizeMb": 3,
                                          "pmemSizeMb": 4, "pmemAlignBits": 5}]},
      "integratedPadding": {"present": false, "records": [{"busCount": 6}]}
    },
    "pci": {
      "rootBridge0": [{"kind": "conventionalBridge", "device": 31, "function": 0, "hotPlug": true,
                       "portNumber": 5, "vendorId": "0x10B5", "deviceId": 34596, "name": "b",
                       "children": [{"kind": "endpoint", "device": 3, "function": 7}]}],
      "rootBridge1": [{"kind": "switchUpstream", "device": 0}]
    }
  })";
  PlatformSpec p;
  std::string error;
  ASSERT_TRUE(ParsePlatformText(text, "all.json", &p, &error)) << error;

  EXPECT_EQ(p.name, "all keys");
  EXPECT_EQ(p.chipset.deviceId, 0x5481);
  EXPECT_FALSE(p.chipset.present);
  // Ports 0-3 replace the four fields of the first register; port 4 the
  // lowest field of the second, whose other fields keep their defaults.
  EXPECT_EQ(p.chipset.rootPortFunctionRegister[0], 0x4567u);
  // A field is four bits wide with the lowest port at the low end: 7, 6, 5, 4 for ports 0-3 reads
  // as 0x4567, and port 4's 3 turns the default 0x3210 into 0x3213.
  EXPECT_EQ(p.chipset.rootPortFunctionRegister[1], 0x3213u);
  // Five functions were given and they end in the second register, so the third is untouched.
  EXPECT_EQ(p.chipset.rootPortFunctionRegister[2], 0x3210u);

  // The text gives no "present" for PchSetup; giving the object is enough.
  EXPECT_TRUE(p.pchSetup.present);
  EXPECT_EQ(p.pchSetup.size, 2061u);
  // A JSON true is stored as 1, while the next element keeps its 2, so a switch is a byte and not
  // reduced to on or off.
  EXPECT_EQ(p.pchSetup.rootPortHotPlug[1], 1);
  EXPECT_EQ(p.pchSetup.rootPortHotPlug[2], 2);
  // Past the end of the three given elements, so the default stays.
  EXPECT_EQ(p.pchSetup.rootPortHotPlug[3], 0);
  EXPECT_EQ(p.pchSetup.portBusCount[2], 9);
  EXPECT_EQ(p.pchSetup.portMemSizeMb[1], 0x1234);
  EXPECT_EQ(p.pchSetup.portIoSizeKb[3], 7);
  // An ASSERT, because the next lines index the first element.
  ASSERT_EQ(p.pchSetup.raw.size(), 1u);
  EXPECT_EQ(p.pchSetup.raw[0].offset, 591u);
  EXPECT_EQ(p.pchSetup.raw[0].bytes, (std::vector<uint8_t>{1, 2}));

  EXPECT_FALSE(p.saSetup.present);
  // Switching a section off does not discard its other keys, so the size and amounts are still
  // read.
  EXPECT_EQ(p.saSetup.size, 10u);
  EXPECT_EQ(p.saSetup.portBusCount, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  // 65535 is the largest value a 16-bit field takes.
  EXPECT_EQ(p.saSetup.portMemSizeMb, (std::array<uint16_t, 4>{5, 6, 7, 65535}));
  EXPECT_EQ(p.saSetup.portIoSizeKb, (std::array<uint8_t, 4>{9, 10, 11, 12}));
  EXPECT_EQ(p.saSetup.pmem64BitEnable, 1);

  EXPECT_TRUE(p.setup.present);
  EXPECT_EQ(p.setup.size, 3000u);
  EXPECT_EQ(p.setup.controllerOverrideEnable, 2);
  EXPECT_EQ(p.setup.integratedOverrideEnable, 3);
  EXPECT_EQ(p.setup.controllerEnable, (std::array<uint8_t, 2>{4, 5}));
  EXPECT_EQ(p.setup.integratedPortEnable, (std::array<uint8_t, 4>{6, 7, 8, 9}));
  EXPECT_EQ(p.setup.paddingOverrideMaster, 10);
  ASSERT_EQ(p.setup.raw.size(), 1u);
  // One byte at offset 2999 ends exactly at the size of 3000, the last place a raw byte may go.
  EXPECT_EQ(p.setup.raw[0].offset, 2999u);

  // The list as a whole is absent, yet the entries below it are still read into their own fields.
  EXPECT_FALSE(p.hobListPresent);
  EXPECT_TRUE(p.integratedPortConfigHob.present);
  EXPECT_TRUE(p.integratedPortConfigHob.valid);
  EXPECT_EQ(p.integratedPortConfigHob.function, (std::array<uint8_t, 4>{3, 2, 1, 0}));
  EXPECT_EQ(p.integratedPortConfigHob.enable, (std::array<uint8_t, 4>{0, 1, 0, 1}));
  EXPECT_FALSE(p.integratedPortHotPlugHob.present);
  // Three values were given for four ports, and the fourth stays 0.
  EXPECT_EQ(p.integratedPortHotPlugHob.hotPlug, (std::array<uint8_t, 4>{1, 0, 1, 0}));
  EXPECT_TRUE(p.controllerHandOffHob.present);
  EXPECT_EQ(p.controllerHandOffHob.controllers[0].present, 0);
  EXPECT_EQ(p.controllerHandOffHob.controllers[0].portKind, 2);
  EXPECT_EQ(p.controllerHandOffHob.controllers[0].rootPortNumber, 3);
  // This entry leaves out "present" and reads as 1, unlike the first one, which sets it to 0.
  EXPECT_EQ(p.controllerHandOffHob.controllers[1].present, 1);
  EXPECT_EQ(p.controllerHandOffHob.controllers[1].rootPortNumber, 28);
  ASSERT_EQ(p.extraHobs.size(), 1u);
  // The first three groups of the GUID are read as numbers. The last two fill Data4 byte by byte
  // in the order written, from 0xBE to 0xB7.
  EXPECT_EQ(p.extraHobs[0].name.Data1, 0x74A81EAAu);
  EXPECT_EQ(p.extraHobs[0].name.Data2, 0x033C);
  EXPECT_EQ(p.extraHobs[0].name.Data3, 0x4783);
  EXPECT_EQ(p.extraHobs[0].name.Data4[0], 0xBE);
  EXPECT_EQ(p.extraHobs[0].name.Data4[7], 0xB7);
  EXPECT_EQ(p.extraHobs[0].data, (std::vector<uint8_t>{0xAA, 0xBB}));

  // The protocol and its block have separate flags, and turning off the block leaves the protocol
  // there.
  EXPECT_TRUE(p.saPortPolicy.protocolPresent);
  EXPECT_FALSE(p.saPortPolicy.blockPresent);
  EXPECT_EQ(p.saPortPolicy.hotPlug[3], 1);
  EXPECT_TRUE(p.controllerPadding.present);
  // The first record in the text is an empty object, which still takes up index 0, so the filled
  // one lands at index 1.
  const PaddingRecordSpec& record = p.controllerPadding.records[1];
  EXPECT_EQ(record.busCount, 1);
  EXPECT_EQ(record.memAlignBits, 2);
  EXPECT_EQ(record.memSizeMb, 3);
  EXPECT_EQ(record.pmemSizeMb, 4);
  EXPECT_EQ(record.pmemAlignBits, 5);
  // The opposite case to saPortPolicy: "present" clears the protocol's flag and leaves the block's
  // set.
  EXPECT_FALSE(p.integratedPadding.protocolPresent);
  EXPECT_TRUE(p.integratedPadding.blockPresent);
  EXPECT_EQ(p.integratedPadding.records[0].busCount, 6);

  // With the chipset absent, 0/31/0 is free for a function of the tree.
  ASSERT_EQ(p.rootBridges[0].size(), 1u);
  const PciNodeSpec& bridge = p.rootBridges[0][0];
  EXPECT_EQ(bridge.kind, PciKind::ConventionalBridge);
  EXPECT_EQ(bridge.device, 31);
  EXPECT_TRUE(bridge.hotPlugCapable);
  EXPECT_EQ(bridge.portNumber, 5);
  // The vendor was written as a hex string and the device as the decimal 34596, which is 0x8724;
  // both forms are taken for the same kind of field.
  EXPECT_EQ(bridge.vendorId, 0x10B5);
  EXPECT_EQ(bridge.deviceId, 34596);
  EXPECT_EQ(bridge.name, "b");
  ASSERT_EQ(bridge.children.size(), 1u);
  EXPECT_EQ(bridge.children[0].kind, PciKind::Endpoint);
  EXPECT_EQ(bridge.children[0].function, 7);
  ASSERT_EQ(p.rootBridges[1].size(), 1u);
  EXPECT_EQ(p.rootBridges[1][0].kind, PciKind::SwitchUpstream);

  // Written out and read back, the platform is the same: the writer knows
  // every key the reader does.
  std::string written = FormatPlatformText(p);
  PlatformSpec again;
  ASSERT_TRUE(ParsePlatformText(written, "written", &again, &error)) << error << "\n" << written;
  EXPECT_EQ(FormatPlatformText(again), written);
}

TEST(PlatformFile, RegistersThatAreNotPlainFunctionsAreWrittenAsRegisters) {
  PlatformSpec platform;
  // The low half is the default 0x3210, so only the high half keeps this register from being
  // written as plain function numbers. In that form its bits would be lost.
  platform.chipset.rootPortFunctionRegister[5] = 0xDEAD3210;
  std::string written = FormatPlatformText(platform);
  EXPECT_NE(written.find("\"functionRegisters\""), std::string::npos) << written;
  PlatformSpec again;
  std::string error;
  ASSERT_TRUE(ParsePlatformText(written, "written", &again, &error)) << error;
  // Compares the whole array, so the registers left at their defaults must survive the register
  // form too.
  EXPECT_EQ(again.chipset.rootPortFunctionRegister, platform.chipset.rootPortFunctionRegister);
}

TEST(PlatformFile, EmptyObjectIsTheDefaultPlatform) {
  PlatformSpec platform;
  std::string error;
  ASSERT_TRUE(ParsePlatformText("{}", "empty.json", &platform, &error)) << error;
  // The written text stands in for a comparison of the two specs.
  EXPECT_EQ(FormatPlatformText(platform), FormatPlatformText(PlatformSpec{}));
  // The defaults differ by section: a variable is absent until it is given, while the HOB list is
  // there until it is switched off.
  EXPECT_FALSE(platform.pchSetup.present);
  EXPECT_TRUE(platform.hobListPresent);
}

TEST(PlatformFile, EveryExampleLoads) {
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    // Other files may sit in the folder without being read as platforms.
    if (entry.path().extension() != ".json") continue;
    ++files;
    PlatformSpec platform;
    std::string error;
    // An EXPECT, so one bad example does not hide the state of the rest.
    EXPECT_TRUE(LoadPlatformFile(entry.path().string(), &platform, &error)) << error;
  }
  // Without this the test would pass on a folder that holds no JSON file at all.
  EXPECT_GT(files, 0u);
}

TEST(PlatformFile, DefaultExampleIsTheBuiltInDefault) {
  PlatformSpec platform;
  std::string error;
  ASSERT_TRUE(LoadPlatformFile(kExamples + "/default.json", &platform, &error)) << error;
  // Both sides go through the writer, so the file's layout does not matter here; the platform
  // command's test compares the file byte for byte.
  EXPECT_EQ(FormatPlatformText(platform), FormatPlatformText(DefaultPlatform()));
}

// A section that stands for something the firmware may lack is there as soon
// as its object is given, unless its "present" says otherwise; the writer
// gives back exactly what sets it apart from an empty file.
TEST(PlatformFile, GivenSectionIsPresentUnlessItSaysOtherwise) {
  // Each pair is the text read and the text written back. PchSetup given as {} has to be written
  // as {}, since leaving it out would make it absent again, while an explicit false equals the
  // default and vanishes. SaSetup with a size needs its "present": false written, or the object
  // alone would switch it on when read back.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"variables": {"PchSetup": {}}})", R"({"variables":{"PchSetup":{}}})"},
      {R"({"variables": {"PchSetup": {"present": false}}})", "{}"},
      {R"({"variables": {"SaSetup": {"present": false, "size": 10}}})",
       R"({"variables":{"SaSetup":{"present":false,"size":10}}})"},
      {R"({"chipset": {"present": true}, "hobs": {}})", "{}"},
      {R"({"chipset": {"present": false}, "hobs": {"present": false}})",
       R"({"chipset":{"present":false},"hobs":{"present":false}})"},
      {R"({"protocols": {"integratedPadding": {"blockPresent": false}}})",
       R"({"protocols":{"integratedPadding":{"blockPresent":false}}})"},
      // A hand-off entry given is a present controller, its amounts written whole.
      {R"({"hobs": {"controllerHandOff": {"controllers": [{}, {"present": 0, "portKind": 2}]}}})",
       R"({"hobs":{"controllerHandOff":{"controllers":[{"portKind":0,"rootPortNumber":0},)"
       R"({"present":0,"portKind":2,"rootPortNumber":0}]}}})"},
  };
  for (const auto& [text, written] : cases) {
    SCOPED_TRACE(text);
    PlatformSpec platform;
    std::string error;
    ASSERT_TRUE(ParsePlatformText(text, "p.json", &platform, &error)) << error;
    // dump() without arguments puts everything on one line without spaces, so the comparison also
    // fixes the order of the keys.
    EXPECT_EQ(platform_file::WritePlatform(platform).dump(), written);
  }
}

TEST(PlatformFile, PlatformCommandPrintsTheDefaultExample) {
  // Read in binary so that line ends and the final newline are compared as they are.
  std::ifstream file(kExamples + "/default.json", std::ios::binary);
  std::stringstream example;
  example << file.rdbuf();
  std::ostringstream out, err;
  EXPECT_EQ(RunPlatformCommand({}, out, err), 0);
  EXPECT_EQ(out.str(), example.str()) << "regenerate with: build/host/hpcpad platform > "
                                         "examples/default.json";
  EXPECT_EQ(err.str(), "");

  // Fresh streams keep the output of the first run out of the checks on the refused one.
  std::ostringstream refusedOut, refusedErr;
  // A refusal has its own status, 2, and its message goes to the error stream alone, so redirected
  // output stays empty.
  EXPECT_EQ(RunPlatformCommand({"x.json"}, refusedOut, refusedErr), 2);
  EXPECT_EQ(refusedOut.str(), "");
  EXPECT_EQ(refusedErr.str(), "hpcpad platform: takes no arguments, got x.json\n");
}

// The key tables of docs/platform-format.md: each heading followed by a table
// whose header begins "| key | type |", as title -> rows of key and type.
std::map<std::string, std::vector<std::pair<std::string, std::string>>> DocumentKeyTables() {
  // If the document cannot be opened the loop never runs and the map comes back empty; the caller
  // then fails at its first lookup.
  std::ifstream document(std::string(HPCPAD_SOURCE_DIR) + "/docs/platform-format.md");
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> tables;
  std::string line, title;
  bool inTable = false;
  while (std::getline(document, line)) {
    if (line.rfind("#", 0) == 0) {
      // The title is what follows the first space, so "## hobs" gives "hobs" at any heading depth.
      title = line.substr(line.find(' ') + 1);
      inTable = false;
    } else if (line.rfind("| key | type |", 0) == 0) {
      inTable = true;
      // The lookup alone creates the entry, so a table without rows is still known and compared.
      tables[title];
    } else if (inTable && line.rfind("|---", 0) == 0) {
      // The separator under the header has to be stepped over, or the last branch would end the
      // table before its first row.
      continue;
    } else if (inTable && line.rfind("| `", 0) == 0) {
      // For "| `name` | string |" the key starts at 3 and its closing backtick is at 7, so the key
      // is 4 characters long. The type starts at 7 + 4 = 11 and ends at 17, which gives "string".
      size_t keyEnd = line.find("` |");
      // The search starts past the bar that closes the key column; any earlier and it would find
      // that bar instead of the end of the type.
      size_t typeEnd = line.find(" |", keyEnd + 3);
      tables[title].emplace_back(line.substr(3, keyEnd - 3),
                                 line.substr(keyEnd + 4, typeEnd - keyEnd - 4));
    } else {
      // Any other line ends the table, so later rows are ignored until a new table header appears.
      inTable = false;
    }
  }
  return tables;
}

// Every key the reader takes is documented, with the type the reader checks,
// in the order the reader goes, and the document names no other key.
TEST(PlatformFile, FormatDocumentShowsTheSchemasKeyTables) {
  auto documented = DocumentKeyTables();
  std::vector<platform_file::KeyTable> schema = platform_file::PlatformKeyTables();
  ASSERT_GT(schema.size(), 10u);
  for (const platform_file::KeyTable& table : schema) {
    SCOPED_TRACE(table.title);
    auto found = documented.find(table.title);
    // Must stop the test, as the next line reads through the iterator.
    ASSERT_NE(found, documented.end()) << "no key table under a heading " << table.title;
    // Rows are compared as a list, so a different order fails just as a wrong type does.
    EXPECT_EQ(found->second, table.keys);
    // Matched tables are taken out, and whatever is left after the loop is a table the schema does
    // not have.
    documented.erase(found);
  }
  for (const auto& [title, keys] : documented)
    ADD_FAILURE() << "key table of no section: " << title;
}

// A key path as error lines and advise name it, down through objects,
// fixed arrays and lists, to the type its row reads.
TEST(PlatformFile, KeyType_FollowsTheKeyPathToItsRow) {
  // Paths are resolved against the schema, not a platform, so extra[5] has a type although no such
  // entry was given: that list has no fixed length. Fixed arrays end at their size, so
  // portBusCount takes 27 and refuses 28. The very long index checks that a number too big for 32
  // bits does not wrap round to a valid one.
  const std::pair<const char*, const char*> cases[] = {
      {"name", "string"},
      {"hobs.controllerHandOff.present", "boolean"},
      {"hobs.controllerHandOff.controllers[1].present", "switch"},
      {"hobs.controllerHandOff.controllers[0].rootPortNumber", "integer 0..255"},
      {"protocols.controllerPadding.records[0].memSizeMb", "integer 0..65535"},
      {"protocols.integratedPadding.blockPresent", "boolean"},
      {"variables.PchSetup.portBusCount[27]", "integer 0..255"},
      {"variables.Setup.controllerEnable[0]", "switch"},
      {"hobs.extra[5].guid", "GUID"},
      {"chipset.deviceId", "integer 0..0xFFFF"},
      // No key there: out of the array, past a scalar, unknown, malformed.
      {"variables.PchSetup.portBusCount[28]", ""},
      {"hobs.controllerHandOff.controllers[2].present", ""},
      {"name.first", ""},
      {"hobs.nothing", ""},
      {"hobs.extra[x].guid", ""},
      {"hobs.extra[0]guid", ""},
      {"variables.Setup.controllerEnable[99999999999]", ""},
      {"", ""},
  };
  for (const auto& [path, type] : cases) {
    // An empty type is the answer for a path that leads nowhere.
    EXPECT_EQ(platform_file::KeyType(path), type) << path;
  }
}

// The schema answers a key path with the number there: its type as the
// format document gives it, its unit and range, and the field itself, which
// the reference reads and sets (the advice searches through these).
TEST(PlatformSchema, KeyPathNamesATypedField) {
  struct Case {
    const char* path;
    const char* type;
    const char* unit;
    uint64_t max;
    // Reads the member directly, without the schema, so a path tied to the wrong field cannot
    // agree with itself.
    std::function<uint64_t(const PlatformSpec&)> field;
  };
  // A switch has a maximum of 255 because any byte value is kept, while a boolean stops at 1.
  // Fields that are not amounts have an empty unit.
  const Case cases[] = {
      {"variables.PchSetup.portBusCount[4]", "integer 0..255", "buses", 255,
       [](const PlatformSpec& p) { return p.pchSetup.portBusCount[4]; }},
      {"variables.SaSetup.portMemSizeMb[0]", "integer 0..65535", "MiB", 65535,
       [](const PlatformSpec& p) { return p.saSetup.portMemSizeMb[0]; }},
      {"variables.PchSetup.portIoSizeKb[27]", "integer 0..255", "KiB", 255,
       [](const PlatformSpec& p) { return p.pchSetup.portIoSizeKb[27]; }},
      {"protocols.controllerPadding.records[1].pmemAlignBits", "integer 0..255",
       "bits of alignment", 255,
       [](const PlatformSpec& p) { return p.controllerPadding.records[1].pmemAlignBits; }},
      {"variables.SaSetup.pmem64BitEnable", "switch", "", 255,
       [](const PlatformSpec& p) { return p.saSetup.pmem64BitEnable; }},
      {"protocols.saPortPolicy.present", "boolean", "", 1,
       [](const PlatformSpec& p) { return p.saPortPolicy.protocolPresent ? 1 : 0; }},
      {"hobs.controllerHandOff.controllers[1].rootPortNumber", "integer 0..255", "", 255,
       [](const PlatformSpec& p) { return p.controllerHandOffHob.controllers[1].rootPortNumber; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform_file::FieldReference field;
    ASSERT_TRUE(platform_file::NumberField(c.path, &field));
    EXPECT_EQ(field.type, c.type);
    // The two lookups must give the same type for a path.
    EXPECT_EQ(field.type, platform_file::KeyType(c.path));
    EXPECT_EQ(field.unit, c.unit);
    EXPECT_EQ(field.max, c.max);
    PlatformSpec platform = DefaultPlatform();
    field.Set(platform, 1);
    // The direct read shows that Set reached the intended member; the next line shows that Get
    // reads the same one.
    EXPECT_EQ(c.field(platform), 1u);
    EXPECT_EQ(field.Get(platform), 1u);
    field.Set(platform, c.max + 1);  // set within the range
    // For a byte field 256 is stored as 255 and does not wrap to 0; for a boolean 2 becomes 1.
    EXPECT_EQ(field.Get(platform), c.max);
  }
  // These paths name no single number: an index past the end, a section, a list, a GUID, a string,
  // a whole array and an unknown key. Some of them do have a type in KeyType, but there is no
  // number to read or set.
  for (const char* path :
       {"variables.PchSetup.portBusCount[28]", "variables.PchSetup", "variables.PchSetup.raw",
        "hobs.extra[0].guid", "name", "variables.PchSetup.portBusCount", "no.such.key"}) {
    platform_file::FieldReference field;
    EXPECT_FALSE(platform_file::NumberField(path, &field)) << path;
  }
}

}  // namespace
