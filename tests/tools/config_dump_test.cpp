/*
 * Checks the configuration dump written from a boot report by reading it back in two ways. The
 * first test parses the text with the project's own lspci reader and counts functions and bytes.
 * The others hand the dump to the real lspci, parse what it prints with the same reader, and
 * compare each function with the node at the same address in the report. They are skipped where
 * lspci is not installed.
 */
#include "tools/lspci/config_dump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "include/pci_registers.h"
#include "sim/boot/boot.h"
#include "sim/platform/default_platform.h"
#include "tests/tools/real_lspci.h"
#include "tools/lspci/lspci_parse.h"
#include "tools/platform/platform_file.h"

namespace {

const std::filesystem::path kExamples = std::filesystem::path(HPCPAD_SOURCE_DIR) / "examples";

std::string DumpText(const BootReport& report) {
  std::ostringstream out;
  WriteConfigDump(report, out);
  return out.str();
}

TEST(ConfigDump, EveryFunction_HasItsAddressAnd4096BytesInLspciForm) {
  BootReport report = BootPlatform(DefaultPlatform(), BootOptions{});
  std::istringstream lines(DumpText(report));
  LspciDump dump;
  LspciError error;
  ASSERT_TRUE(ReadLspciOutput(lines, &dump, &error)) << error.line << ": " << error.message;
  EXPECT_EQ(dump.skippedLines, 0u);
  size_t functions = 0;
  // A std::function rather than auto, because the lambda calls itself by name to go down into the
  // children.
  std::function<void(const std::vector<BootNodeReport>&)> count =
      [&](const std::vector<BootNodeReport>& nodes) {
        for (const BootNodeReport& node : nodes) {
          ++functions;
          count(node.children);
        }
      };
  for (const auto& nodes : report.rootBridges) count(nodes);
  ASSERT_EQ(dump.functions.size(), functions);
  for (const LspciFunction& function : dump.functions) {
    // 4096 bytes is the full PCI Express configuration space; conventional PCI has only the first
    // 256.
    EXPECT_EQ(function.hex.size(), 4096u) << AddressText(function.address, true);
  }
  // Root bridge 1 is domain 0001, with the bus numbers the enumerator set.
  const LspciFunction& last = dump.functions.back();
  EXPECT_EQ(last.address.domain, 1u);
  EXPECT_NE(last.address.bus, 0u);
}

// lspci itself, reading a dump.
bool HaveLspci() { return std::system("lspci --version >/dev/null 2>&1") == 0; }

// Standard error is dropped, so only lspci's listing is returned. If the pipe cannot be opened,
// the result is empty and *status keeps the caller's value.
std::string RunLspci(const std::string& arguments, int* status) {
  std::string output;
  FILE* pipe = popen(("lspci " + arguments + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t read;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
  *status = pclose(pipe);
  return output;
}

// Both pointers lead into the BootReport, which must outlive the index. The parent is null for a
// function directly on a root bridge's bus.
struct Seen {
  const BootNodeReport* node;
  const BootNodeReport* parent;
};

// Files each node under its address, with the root bridge number as the domain, then goes on to
// its children with this node as their parent. The loop variable must stay a reference, since its
// address is stored. If two nodes shared an address, the later would replace the earlier.
void Index(const std::vector<BootNodeReport>& nodes, const BootNodeReport* parent,
           std::map<LspciAddress, Seen>* index) {
  for (const BootNodeReport& node : nodes) {
    LspciAddress address{node.rootBridge, node.bus, node.device, node.function};
    (*index)[address] = {&node, parent};
    Index(node.children, &node, index);
  }
}

uint8_t PortTypeOf(PciKind kind) {
  switch (kind) {
    case PciKind::RootPort:
      return pci::kPortTypeRootPort;
    case PciKind::SwitchUpstream:
      return pci::kPortTypeUpstream;
    case PciKind::SwitchDownstream:
      return pci::kPortTypeDownstream;
    default:
      // Marks a kind whose port type is not compared. The port type field in the PCI Express
      // capability is four bits wide, so no real value can equal it.
      return 0xFF;
  }
}

// lspci -F reads the dump (-tv draws it, -PP -vvv names every function by
// its path) and agrees with the report on the tree, the bus numbers, the
// port types and the hot-plug slots.
void ExpectLspciAgrees(const BootReport& report, const std::string& label) {
  SCOPED_TRACE(label);
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("hpcpad-dump-" + std::to_string(getpid()) + ".txt");
  {
    // The inner block closes the stream, which flushes the file before lspci opens it.
    std::ofstream out(file);
    WriteConfigDump(report, out);
  }
  // Starts as a failure, so a pipe that never opened is not taken for success.
  int status = -1;
  std::string tree = RunLspci("-F " + file.string() + " -tv", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(tree.find("[0000:00]"), std::string::npos) << tree;
  std::string verbose = RunLspci("-F " + file.string() + " -PP -vvv", &status);
  EXPECT_EQ(status, 0);
  // Removed before the comparisons, since a failing ASSERT below returns from this function at
  // once.
  std::filesystem::remove(file);

  std::istringstream lines(verbose);
  LspciDump dump;
  LspciError error;
  ASSERT_TRUE(ReadLspciOutput(lines, &dump, &error)) << error.line << ": " << error.message;
  std::map<LspciAddress, Seen> index;
  for (const auto& nodes : report.rootBridges) Index(nodes, nullptr, &index);
  // Together with the lookup in the loop, this catches functions missing on either side: the
  // lookup finds extra ones, the count finds lost ones.
  EXPECT_EQ(dump.functions.size(), index.size());
  for (const LspciFunction& function : dump.functions) {
    std::string name = AddressText(function.address, true);
    auto it = index.find(function.address);
    ASSERT_NE(it, index.end()) << name << " is not in the report";
    const BootNodeReport& node = *it->second.node;
    const BootNodeReport* parent = it->second.parent;
    // lspci prints a path only for functions behind a bridge, so an empty path has to mean a node
    // without a parent.
    ASSERT_EQ(function.path.empty(), parent == nullptr) << name;
    if (parent != nullptr) {
      // The last step of the path is the bridge directly above the function; earlier steps are
      // covered when that bridge has its own turn.
      EXPECT_EQ(function.path.back(),
                (LspciAddress{parent->rootBridge, parent->bus, parent->device, parent->function}))
          << name;
    }
    // A bridge the enumerator does not number (CardBus) leads nowhere.
    if (!node.isBridge && function.text.hasBusNumbers) {
      EXPECT_EQ(function.text.secondaryBus, 0) << name;
    }
    // Reads as "a bridge must show bus numbers"; other functions may or may not have them.
    EXPECT_TRUE(function.text.hasBusNumbers || !node.isBridge) << name;
    if (node.isBridge) {
      EXPECT_EQ(function.text.primaryBus, node.bus) << name;
      EXPECT_EQ(function.text.secondaryBus, node.secondaryBus) << name;
      EXPECT_EQ(function.text.subordinateBus, node.subordinateBus) << name;
    }
    if (PortTypeOf(node.kind) != 0xFF) {
      EXPECT_TRUE(function.text.hasPciExpress) << name;
      EXPECT_EQ(function.text.portType, PortTypeOf(node.kind)) << name;
    }
    EXPECT_EQ(function.text.hotPlugCapable, node.hotPlugSlot) << name;
  }
}

TEST(ConfigDumpLspci, Examples_ReadByLspciAgreeWithTheReport) {
  if (!HaveLspci())
    GTEST_SKIP() << "lspci is not installed (scripts/bootstrap.sh installs pciutils)";
  ExpectLspciAgrees(BootPlatform(DefaultPlatform(), BootOptions{}), "default");
  // The iterator does not enter subfolders, so only platform files directly in the folder are
  // loaded.
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".json") continue;  // examples/devices/ holds devices
    PlatformSpec platform;
    std::string error;
    ASSERT_TRUE(LoadPlatformFile(entry.path().string(), &platform, &error)) << error;
    ExpectLspciAgrees(BootPlatform(platform, BootOptions{}), entry.path().filename().string());
  }
}

TEST(ConfigDumpLspci, ImportedRealBoards_ReadByLspciAgreeWithTheReport) {
  SKIP_WITHOUT_REAL_LSPCI();
  if (!HaveLspci())
    GTEST_SKIP() << "lspci is not installed (scripts/bootstrap.sh installs pciutils)";
  for (const RealBoard& board : RealBoards()) {
    PlatformSpec platform;
    std::string error;
    ASSERT_TRUE(ImportPlatform(ImportArgs(board), "", &platform, &error)) << error;
    // The comparison is with the simulated boot of the imported platform, not with the bus numbers
    // in the board's own listing. The label carries the chipset as well as the file, since both
    // decide what is imported.
    ExpectLspciAgrees(BootPlatform(platform, BootOptions{}),
                      std::string(board.file) + " --chipset " + std::to_string(board.chipset));
  }
}

}  // namespace
