// Booting the real driver image: it must answer exactly as the linked-in core
// does, keep only its own buffers, and boot again in the same process.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "include/byte_access.h"
#include "include/efi_pci_hot_plug_init.h"
#include "sim/boot/boot.h"
#include "sim/firmware/firmware.h"
#include "tests/image/built_image.h"
#include "tests/support/sanitizer_build.h"
#include "tools/files/file_input.h"
#include "tools/image/efi_boot.h"
#include "tools/image/pe_image.h"

namespace {

constexpr size_t kDevicePathCopyBytes = 22;
// Signature, Handle, then the three operations of the protocol interface.
constexpr size_t kInstanceBytes = 40;
// Signature and Handle take 8 bytes each on X64, so the interface starts at byte 16, and its three
// 8-byte function pointers end at byte 40, the size above.
constexpr size_t kInterfaceInInstance = 16;

// The COFF machine field follows the PE signature, whose file offset is at
// byte 0x3C.
constexpr size_t kPeSignaturePointer = 0x3C;
constexpr size_t kPeSignatureBytes = 4;
constexpr uint16_t kMachineI386 = 0x14C;
// In KiB, the unit of ulimit -v: 262144 KiB are 256 MiB, less than half of what the windows need.
constexpr uint64_t kSmallAddressSpaceKib = 256 * 1024;

PciNodeSpec Node(PciKind kind, uint8_t device, bool hotPlugCapable, uint8_t portNumber) {
  PciNodeSpec node;
  node.kind = kind;
  node.device = device;
  node.hotPlugCapable = hotPlugCapable;
  node.portNumber = portNumber;
  return node;
}

// A PCH root port with its hot-plug switch on, and a switch with two hot-plug
// downstream ports below it, so that a boot asks for padding of a root port
// and divides it behind the switch.
PlatformSpec SwitchBehindRootPort() {
  PlatformSpec platform;
  platform.name = "switch behind a root port";
  platform.pchSetup.present = true;
  platform.pchSetup.rootPortHotPlug[0] = 1;
  platform.pchSetup.portBusCount[0] = 12;
  platform.pchSetup.portMemSizeMb[0] = 96;
  platform.pchSetup.portIoSizeKb[0] = 8;
  // Nodes are copied into their parent's list, so the tree is built from the leaves up: a child
  // added to downstream1 after upstream took its copy would not be in the platform.
  PciNodeSpec downstream0 = Node(PciKind::SwitchDownstream, 0, true, 1);
  PciNodeSpec downstream1 = Node(PciKind::SwitchDownstream, 1, true, 2);
  downstream1.children = {Node(PciKind::Endpoint, 0, false, 0)};
  PciNodeSpec upstream = Node(PciKind::SwitchUpstream, 0, false, 0);
  upstream.children = {downstream0, downstream1};
  PciNodeSpec rootPort = Node(PciKind::RootPort, 28, true, 1);
  rootPort.children = {upstream};
  platform.rootBridges[0] = {rootPort};
  return platform;
}

// Writes one node and, inside its brackets, its children, so the nesting carries the shape of the
// tree and a node that moved to another parent changes the text.
void Describe(const BootNodeReport& node, std::ostream& out) {
  const ReserveReport& r = node.reserve;
  out << "[" << int(node.rootBridge) << ":" << int(node.bus) << ":" << int(node.device) << "."
      << int(node.function) << " " << node.name << " bridge=" << node.isBridge << " "
      << int(node.secondaryBus) << "-" << int(node.subordinateBus)
      << " hpc=" << node.hotPlugController << " listed=" << node.listedRootHpc;
  if (node.hotPlugController) {
    out << " status=" << r.status << " state=" << r.hpcState << " attr=" << r.attributes
        << " bus=" << r.busNumbers << " mem=" << r.memBytes << "/" << r.memAlignMask
        << " pmem=" << r.pmemBytes << "/" << r.pmemAlignMask << "/" << r.pmemGranularity
        << " io=" << r.ioBytes;
  }
  for (const BootNodeReport& child : node.children) Describe(child, out);
  out << "]";
}

// Everything a boot answered, except the count of configuration reads.
std::string Describe(const BootReport& report) {
  // The stream keeps its default format, in which flags print as 1 and 0; the search for "hpc=1
  // listed=1" in the boot comparison depends on that.
  std::ostringstream out;
  out << "entry=" << report.entryStatus << " installed=" << report.protocolInstalled
      << " error=" << report.error << "\n";
  for (const RootHpcReport& hpc : report.rootHpcs) {
    out << "hpc " << int(hpc.device) << "." << int(hpc.function) << " same=" << hpc.sameHpbPath;
    for (uint8_t byte : hpc.pathBytes) out << " " << int(byte);
    out << "\n";
  }
  for (const auto& rootBridge : report.rootBridges) {
    for (const BootNodeReport& node : rootBridge) Describe(node, out);
    out << "\n";
  }
  for (const std::string& problem : ProblemTexts(report.problems)) {
    out << "problem " << problem << "\n";
  }
  return out.str();
}

class ImageBoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kBuiltWithAddressSanitizer) {
      GTEST_SKIP() << "the sanitizer runtime reserves the windows' addresses";
    }
    SKIP_WITHOUT_BUILT_IMAGE();
  }

  BootReport BootImage(const PlatformSpec& platform) {
    BootOptions options;
    std::string error;
    // An ASSERT cannot stand in a function that returns a value, so a failed preparation is
    // recorded and the boot goes on with the options as they are; the caller's own checks have to
    // end the test.
    EXPECT_TRUE(PrepareImageBoot(HPCPAD_IMAGE_PATH, &options, &error)) << error;
    return BootPlatform(platform, options);
  }
};

TEST_F(ImageBoot, Pool_HoldsOnlyTheDriversOwnBuffersAfterwards) {
  BootReport report = BootImage(SwitchBehindRootPort());
  // These checks stop the test before it can pass for nothing: with no listed controller, both
  // path lists below could be empty and so equal.
  ASSERT_EQ(report.error, "");
  ASSERT_TRUE(report.protocolInstalled);
  ASSERT_FALSE(report.rootHpcs.empty());

  auto* interface =
      static_cast<uint8_t*>(Firmware().FindInstalledProtocol(EFI_PCI_HOT_PLUG_INIT_PROTOCOL_GUID));
  ASSERT_NE(interface, nullptr);
  std::vector<std::vector<uint8_t>> pathCopies;
  bool instanceSeen = false;
  for (const auto& [address, block] : Firmware().Pool().Live()) {
    auto* bytes = static_cast<uint8_t*>(address);
    // The instance is known by address and size together: with the interface at 0x5010, the block
    // must start at 0x5000 and hold 40 bytes. A block at the right address with another size falls
    // to the else branch and leaves instanceSeen false.
    if (bytes + kInterfaceInInstance == interface && block.size == kInstanceBytes) {
      instanceSeen = true;
    } else {
      EXPECT_EQ(block.size, kDevicePathCopyBytes) << "a buffer the driver left behind";
      pathCopies.emplace_back(bytes, bytes + block.size);
    }
  }
  EXPECT_TRUE(instanceSeen) << "the protocol instance";
  std::vector<std::vector<uint8_t>> listed;
  for (const RootHpcReport& hpc : report.rootHpcs) listed.push_back(hpc.pathBytes);
  // Pool order and report order need not agree, so both lists are sorted. Duplicates stay in, so a
  // path copied twice or a missing copy makes the lists differ.
  std::sort(pathCopies.begin(), pathCopies.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(pathCopies, listed) << "one copy per listed root controller";
  EXPECT_TRUE(Firmware().Pool().BadFrees().empty());
}

TEST_F(ImageBoot, Answers_EqualTheLinkedInCoreBootAfterBoot) {
  PlatformSpec platform = SwitchBehindRootPort();
  // The three boots take the same platform, and default options boot the linked-in core, so a
  // difference in the texts points to the image or to state left by the boot before.
  std::string core = Describe(BootPlatform(platform, BootOptions{}));
  std::string first = Describe(BootImage(platform));
  std::string second = Describe(BootImage(platform));
  EXPECT_EQ(first, core);
  EXPECT_EQ(second, core) << "the second boot starts from the image's load-time data";
  // Three texts that all lack a hot-plug controller would also be equal; this makes sure that at
  // least one listed controller was compared.
  EXPECT_NE(core.find("hpc=1 listed=1"), std::string::npos) << core;
}

struct ToolRun {
  int status = -1;
  std::string output;
  std::string errors;
};

std::string ReadAll(FILE* file) {
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

// Runs the tool with arguments (already quoted for the shell), within
// addressSpaceKib of virtual memory when not 0. Its standard input is empty,
// whatever the test runner's is: simulate refuses a platform on it.
ToolRun RunTool(const std::string& arguments, uint64_t addressSpaceKib = 0) {
  ToolRun run;
  // Errors go to a file and not to a second pipe: output can then be read to its end first,
  // without the tool blocking on a full error pipe. The file has no name to pass on, so the shell
  // reaches the inherited descriptor through /dev/fd.
  FILE* errors = std::tmpfile();
  if (errors == nullptr) return run;
  // The limit is set in the child shell, so the test runner keeps its own address space; 262144
  // gives "ulimit -v 262144 && ", and the && keeps the tool from running if the limit could not be
  // set.
  std::string limit =
      addressSpaceKib == 0 ? "" : "ulimit -v " + std::to_string(addressSpaceKib) + " && ";
  std::string command = limit + "'" + HPCPAD_TOOL_PATH + "' " + arguments +
                        " </dev/null 2>/dev/fd/" + std::to_string(fileno(errors));
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe != nullptr) {
    // Output is drained before pclose, which waits for the child: a child blocked on a full pipe
    // would never exit.
    run.output = ReadAll(pipe);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The child has ended, so its errors are complete. Where /dev/fd shares the file offset, it now
  // stands behind the text, and reading must go back to the start.
  std::rewind(errors);
  run.errors = ReadAll(errors);
  std::fclose(errors);
  return run;
}

// "config_reads", "configReads" and "ConfigReadCount" all come down to a text holding
// "configread", so the spelling of the key does not matter.
bool IsConfigReadKey(std::string key) {
  key.erase(std::remove(key.begin(), key.end(), '_'), key.end());
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key.find("configread") != std::string::npos;
}

// The image's plain loads cannot be counted, so the count is left out.
void DropConfigReadCounts(nlohmann::json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end();) {
      if (IsConfigReadKey(it.key())) {
        // erase returns the element after the removed one, so the iterator advances by itself here
        // and by ++it in the other branch; advancing in both would skip a key.
        it = value.erase(it);
      } else {
        DropConfigReadCounts(it.value());
        ++it;
      }
    }
  } else if (value.is_array()) {
    for (nlohmann::json& item : value) DropConfigReadCounts(item);
  }
}

std::vector<std::string> PlatformArguments() {
  std::vector<std::string> arguments = {""};  // the built-in default platform
  std::filesystem::path examples = std::filesystem::path(HPCPAD_SOURCE_DIR) / "examples";
  std::vector<std::string> files;
  // Without the directory just the default platform is returned, which the size check in the JSON
  // test turns into a failure.
  if (std::filesystem::is_directory(examples)) {
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
      if (entry.path().extension() == ".json") files.push_back("'" + entry.path().string() + "'");
    }
  }
  std::sort(files.begin(), files.end());
  arguments.insert(arguments.end(), files.begin(), files.end());
  return arguments;
}

TEST_F(ImageBoot, ToolJson_EqualsTheLinkedInCoreOnEveryPlatform) {
  std::vector<std::string> platforms = PlatformArguments();
  ASSERT_GT(platforms.size(), 1u) << "no platform files in examples/";
  for (const std::string& platform : platforms) {
    SCOPED_TRACE(platform.empty() ? "default platform" : platform);
    ToolRun coreRun = RunTool("simulate --json " + platform);
    ToolRun imageRun =
        RunTool(std::string("simulate --efi '") + HPCPAD_IMAGE_PATH + "' --json " + platform);
    // 3: the report lists problems (switch-chain.json outgrows its aperture).
    ASSERT_TRUE(coreRun.status == 0 || coreRun.status == 3) << coreRun.errors;
    ASSERT_EQ(imageRun.status, coreRun.status) << imageRun.errors;
    // With exceptions off, text that is not JSON gives a discarded value, which the checks below
    // report together with the raw output.
    nlohmann::json core = nlohmann::json::parse(coreRun.output, nullptr, false);
    nlohmann::json image = nlohmann::json::parse(imageRun.output, nullptr, false);
    ASSERT_FALSE(core.is_discarded()) << coreRun.output;
    ASSERT_FALSE(image.is_discarded()) << imageRun.output;
    DropConfigReadCounts(core);
    DropConfigReadCounts(image);
    EXPECT_EQ(image, core) << "image:\n" << image.dump(1) << "\ncore:\n" << core.dump(1);
  }
}

// A file the loader refuses, and a process whose address space cannot hold
// the windows: each ends the tool with one line and a failure status.
TEST_F(ImageBoot, ToolWithUnusableImageOrWindows_SaysSoInOneLine) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(ReadInputFile(HPCPAD_IMAGE_PATH, kMaxInputBytes, &image, &error)) << error;
  // If the field at 0x3C held 0x80, the machine field would be at 0x84. The check that follows
  // confirms the offset by finding the X64 value there before it is overwritten.
  size_t machineOffset = ReadUint32(image.data(), kPeSignaturePointer) + kPeSignatureBytes;
  ASSERT_EQ(ReadUint16(image.data(), machineOffset), kPeMachineX64);
  WriteUint16(image.data(), machineOffset, kMachineI386);
  std::string badImage = ::testing::TempDir() + "/hpcpad-i386.efi";
  // The stream is a temporary, destroyed at the end of the statement, which flushes and closes the
  // file before the tool opens it.
  std::ofstream(badImage, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));

  struct Case {
    const char* name;
    std::string command;
    uint64_t addressSpaceKib;  // 0: no limit
    const char* says;
  };
  const Case cases[] = {
      {"image for another machine", "simulate --efi '" + badImage + "'", 0, "machine 0x14C"},
      // The windows take 528 MiB of address space, far more than this limit
      // leaves once the tool is running.
      {"no room for the windows", std::string("simulate --efi '") + HPCPAD_IMAGE_PATH + "' --json",
       kSmallAddressSpaceKib, "cannot back physical range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run = RunTool(c.command, c.addressSpaceKib);
    // A run that never started has status -1 and would pass here; the text looked for next shows
    // that the tool itself refused.
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  }
}

}  // namespace
