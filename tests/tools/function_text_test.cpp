// The one name of a PCI function that the simulator's problems, the report,
// the notes, the picture and --plug share, so that a name copied from one
// finds the function in another.
#include "sim/text/function_label.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "tools/platform/platform_file.h"
#include "tools/report/report_notes.h"

namespace {

struct NameCase {
  uint8_t rootBridge, bus, device, function;
  const char* functionText;  // FunctionText, which never shows the root bridge
  const char* portText;      // PortText
};

TEST(FunctionText, NamesBusDeviceFunctionAndTheRootBridgeOnlyForPorts) {
  const NameCase cases[] = {
      {0, 0x00, 0x1C, 4, "00:1C.4", "00:1C.4"},
      {0, 0x3A, 0x00, 0, "3A:00.0", "3A:00.0"},
      {0, 0xFF, 0x1F, 7, "FF:1F.7", "FF:1F.7"},
      {1, 0x07, 0x03, 2, "07:03.2", "0001:07:03.2"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(FunctionText(c.bus, c.device, c.function), c.functionText);
    EXPECT_EQ(PortText(c.rootBridge, c.bus, c.device, c.function), c.portText);
  }
}

// A name is quoted with the report's escapes, quotes and backslashes too.
TEST(FunctionLabel, QuotesTheNameWithTheReportsEscapes) {
  EXPECT_EQ(FunctionLabel(1, 0x02, 0x1C, 4, ""), "root bridge 1, 02:1C.4");
  EXPECT_EQ(FunctionLabel(0, 0xFC, 0, 0, "B\"0\\\n\x1B"),
            "root bridge 0, FC:00.0 \"B\\\"0\\\\\\n\\u001B\"");
}

BootNodeReport* FindNamed(std::vector<BootNodeReport>& nodes, const std::string& name) {
  for (BootNodeReport& node : nodes) {
    if (node.name == name) return &node;
    if (BootNodeReport* found = FindNamed(node.children, name)) return found;
  }
  return nullptr;
}

// The simulator's problems and the tools' notes label a function alike: a
// port whose reserve runs past bus FF is a problem, and the root port above
// it, holding more buses than its reserve, a note.
TEST(FunctionLabel, ProblemsAndNotesNameFunctionsAlike) {
  PlatformSpec platform;
  std::string error;
  ASSERT_TRUE(LoadPlatformFile(std::string(HPCPAD_SOURCE_DIR) + "/examples/switch-hierarchy.json",
                               &platform, &error))
      << error;
  const std::string tricky = "B\"0\\\n";
  platform.pchSetup.portBusCount[4] = 250;
  std::function<void(std::vector<PciNodeSpec>&)> rename = [&](std::vector<PciNodeSpec>& nodes) {
    for (PciNodeSpec& node : nodes) {
      if (node.name == "B0" || node.name == "R") node.name = tricky + node.name;
      rename(node.children);
    }
  };
  rename(platform.rootBridges[0]);
  BootReport report = BootPlatform(platform, {});
  BootNodeReport* b0 = FindNamed(report.rootBridges[0], tricky + "B0");
  BootNodeReport* root = FindNamed(report.rootBridges[0], tricky + "R");
  ASSERT_NE(b0, nullptr);
  ASSERT_NE(root, nullptr);
  std::string problemLabel = FunctionLabel(0, b0->bus, b0->device, b0->function, b0->name) + ": ";
  std::string noteLabel = FunctionLabel(0, 0, root->device, root->function, root->name) + ": ";
  ASSERT_FALSE(report.problems.empty());
  EXPECT_EQ(report.problems[0].Text().rfind(problemLabel, 0), 0u) << report.problems[0].Text();
  std::vector<std::string> notes = ReportNotes(platform, report);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[0].rfind(noteLabel, 0), 0u) << notes[0];
}

}  // namespace
