// hpcpad import --live against a machine laid out as files: a ROOT folder
// with sys/bus/pci/devices and sys/firmware/efi/efivars built here, and the
// real /sys of this machine when it has PCI functions. Nothing is written
// under the real /sys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "include/pci_registers.h"
#include "include/platform_interfaces.h"
#include "sim/boot/boot.h"
#include "sim/platform/byte_writer.h"
#include "sim/platform/setup_variables.h"
#include "tests/tools/real_lspci.h"
#include "tools/live/sysfs_resource.h"
#include "tools/lspci/lspci_hex.h"
#include "tools/platform/platform_file.h"
#include "tools/text/guid_text.h"
#include "tools/text/hex_text.h"

namespace {

namespace fs = std::filesystem;
using namespace pci;

constexpr uint16_t kChipsetDeviceId = 0x7A84;  // generation 4, 28 PCH root ports
constexpr uint16_t kExpressAt = kFirstCapabilityOffset;

// Configuration space of size bytes, every register by its name.
struct Config {
  std::vector<uint8_t> bytes;

  Config(size_t size, uint16_t classCode, uint8_t layout) : bytes(size, 0) {
    Put16(bytes, kVendorId, 0x8086);
    Put16(bytes, kDeviceId, 0x1234);
    Put8(bytes, kSubClass, static_cast<uint8_t>(classCode));
    Put8(bytes, kBaseClass, static_cast<uint8_t>(classCode >> 8));
    Put8(bytes, kHeaderType, layout);
  }
  static Config Bridge(size_t size, uint8_t primary, uint8_t secondary, uint8_t subordinate) {
    Config config(size, kPciToPciClass, kHeaderLayoutBridge);
    Put8(config.bytes, kPrimaryBus, primary);
    Put8(config.bytes, kSecondaryBus, secondary);
    Put8(config.bytes, kSubordinateBus, subordinate);
    return config;
  }
  Config& Express(uint8_t portType, bool hotPlug, uint8_t portNumber = 0) {
    Put16(bytes, kStatus, kStatusCapabilitiesList);
    Put8(bytes, kCapabilitiesPointer, kExpressAt);
    Put8(bytes, kExpressAt + kCapabilityId, kCapabilityIdPciExpress);
    Put16(bytes, kExpressAt + kPciExpressCapabilities,
          static_cast<uint16_t>(kCapabilityVersion2 | portType << kPortTypeShift |
                                (hotPlug ? kSlotImplemented : 0)));
    Put32(bytes, kExpressAt + kLinkCapabilities, uint32_t{portNumber} << kLinkPortNumberShift);
    if (hotPlug) Put32(bytes, kExpressAt + kSlotCapabilities, kSlotHotPlugCapable);
    return *this;
  }
  Config& MemoryWindow(uint32_t base, uint32_t limit) {
    Put16(bytes, kMemoryBase, static_cast<uint16_t>(base >> kMemoryWindowShift));
    Put16(bytes, kMemoryLimit, static_cast<uint16_t>(limit >> kMemoryWindowShift));
    return *this;
  }
};

std::string EfivarfsName(const CHAR16* name, const EFI_GUID& guid) {
  std::string text;
  for (; *name != 0; ++name) text += static_cast<char>(*name);
  std::string guidText = GuidText(guid);
  for (char& c : guidText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text + "-" + guidText;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const fs::path& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// An efivarfs file: the attributes (non-volatile, boot and runtime access),
// then the data.
std::vector<uint8_t> Efivarfs(std::vector<uint8_t> data) {
  data.insert(data.begin(), {0x07, 0x00, 0x00, 0x00});
  return data;
}

// The variables of the fixture: PCH root port index 0 switched on, with
// amounts for Port Number 1 that differ from the firmware's reserve in the
// tree, so a board that reserves them took the variable.
PchSetupSpec FixturePchSetup() {
  PchSetupSpec pch;
  pch.rootPortHotPlug[0] = 1;
  pch.portBusCount[0] = 20;
  pch.portMemSizeMb[0] = 300;
  pch.portIoSizeKb[0] = 4;
  return pch;
}

// The resource file of a function without BARs: BARs, ROM, all empty.
const std::string kNoResources = [] {
  std::string lines;
  for (int i = 0; i < 7; ++i) lines += "0x0000000000000000 0x0000000000000000 0x0000000000000000\n";
  return lines;
}();

// A machine under a temporary ROOT: a hot-plug PCH root port at 00:1c.0
// (Port Number 1, buses 01-0a, 256 MiB of memory) with a switch of two
// hot-plug downstream ports below it, an NVMe drive behind the first that
// gives only its 64-byte header and a resource file, the chipset at 00:1f.0,
// and the three setup variables.
class LiveRoot {
 public:
  LiveRoot() {
    std::string pattern = (fs::temp_directory_path() / "hpcpad-live-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(Devices());
    fs::create_directories(Efivars());
    Function("0000:00:1c.0", Config::Bridge(kHexExtendedBytes, 0, 0x01, 0x0A)
                                 .Express(kPortTypeRootPort, true, 1)
                                 .MemoryWindow(0x80000000, 0x8FFFFFFF)
                                 .bytes);
    Config chipset(kHexStandardBytes, 0x0601, kHeaderLayoutEndpoint);
    Put16(chipset.bytes, kDeviceId, kChipsetDeviceId);
    Function("0000:00:1f.0", chipset.bytes);
    Function("0000:01:00.0", Config::Bridge(kHexExtendedBytes, 0x01, 0x02, 0x0A)
                                 .Express(kPortTypeUpstream, false)
                                 .bytes);
    Function("0000:02:00.0", Config::Bridge(kHexExtendedBytes, 0x02, 0x03, 0x05)
                                 .Express(kPortTypeDownstream, true)
                                 .bytes);
    Function("0000:02:01.0", Config::Bridge(kHexExtendedBytes, 0x02, 0x06, 0x0A)
                                 .Express(kPortTypeDownstream, true)
                                 .bytes);
    Function("0000:03:00.0", Config(kHexHeaderBytes, 0x0108, kHeaderLayoutEndpoint).bytes,
             "0x0000000081000000 0x0000000081ffffff 0x0000000000140204\n"
             "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
             "0x0000000000002000 0x00000000000020ff 0x0000000000040101\n"
             "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
             "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
             "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
             "0x0000000000000000 0x0000000000000000 0x0000000000000000\n");
    Variable(kPchSetupName, kPchSetupGuid, Efivarfs(BuildPchSetup(FixturePchSetup())));
    SaSetupSpec sa;
    sa.pmem64BitEnable = 1;
    Variable(kSaSetupName, kSaSetupGuid, Efivarfs(BuildSaSetup(sa)));
    Variable(kSetupName, kSetupGuid, Efivarfs(BuildSetup(SetupSpec{})));
  }
  ~LiveRoot() { fs::remove_all(root_); }
  LiveRoot(const LiveRoot&) = delete;
  LiveRoot& operator=(const LiveRoot&) = delete;

  const fs::path& Root() const { return root_; }
  fs::path Devices() const { return root_ / "sys/bus/pci/devices"; }
  fs::path Efivars() const { return root_ / "sys/firmware/efi/efivars"; }
  fs::path Folder(const std::string& name) const { return root_ / "sys/devices" / name; }
  fs::path Entry(const std::string& name) const { return Devices() / name; }

  // As sysfs has it: the entry links to the function's folder elsewhere.
  void Function(const std::string& name, const std::vector<uint8_t>& config,
                const std::string& resource = kNoResources) {
    fs::create_directories(Folder(name));
    config_[name] = config;
    WriteFile(Folder(name) / "config", config);
    WriteFile(Folder(name) / "resource", resource);
    fs::create_symlink(fs::path("../../../devices") / name, Entry(name));
  }
  void Rewrite(const std::string& name) { WriteFile(Folder(name) / "config", config_[name]); }
  std::vector<uint8_t>& ConfigOf(const std::string& name) { return config_[name]; }

  fs::path VariablePath(const CHAR16* name, const EFI_GUID& guid) const {
    return Efivars() / EfivarfsName(name, guid);
  }
  void Variable(const CHAR16* name, const EFI_GUID& guid, const std::vector<uint8_t>& bytes) {
    WriteFile(VariablePath(name, guid), bytes);
  }

  ImportRun Import(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"--live", root_.string()};
    args.insert(args.begin(), extra.begin(), extra.end());
    return RunImport(args);
  }

 private:
  fs::path root_;
  std::map<std::string, std::vector<uint8_t>> config_;
};

// lspci -x's form of a function: its header line, then its bytes 16 a line.
std::string LspciListing(const std::string& header, const std::vector<uint8_t>& config) {
  std::string text = header + "\n";
  for (size_t row = 0; row < config.size(); row += kHexBytesPerLine) {
    text += HexText(row, 2, HexPrefix::None, HexCase::Lower) + ":";
    for (size_t i = row; i < row + kHexBytesPerLine; ++i) {
      text += " " + HexText(config[i], 2, HexPrefix::None, HexCase::Lower);
    }
    text += "\n";
  }
  return text + "\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

PlatformSpec Parsed(const ImportRun& run) {
  PlatformSpec platform;
  std::string error;
  EXPECT_TRUE(ParsePlatformText(run.out, "live", &platform, &error)) << error;
  return platform;
}

TEST(LiveImport, FixtureMachine_BootsWithItsTreeBarsAndOwnVariables) {
  LiveRoot machine;
  ImportRun run = machine.Import();
  ASSERT_EQ(run.status, 0) << run.err;
  // The one line about the header-only function, and nothing else.
  ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_TRUE(Has(run.err, "1 of 6 functions give only the 64-byte header")) << run.err;
  PlatformSpec platform = Parsed(run);
  EXPECT_TRUE(Has(platform.description, "6 functions, 4 with all 4096 bytes"))
      << platform.description;
  EXPECT_TRUE(Has(platform.description, "PchSetup is the board's own, 2060 bytes"));
  // The board's SaSetup differs from the SaSetup the tree suggests (none).
  EXPECT_TRUE(
      Has(platform.description, "Pmem64BitEnable 1 (the functions suggest no SaSetup at all)"))
      << platform.description;

  // The board's own PchSetup, not the amounts the tree would suggest.
  EXPECT_EQ(platform.pchSetup.portBusCount[0], 20);
  EXPECT_EQ(platform.pchSetup.portMemSizeMb[0], 300);
  EXPECT_EQ(platform.saSetup.pmem64BitEnable, 1);
  EXPECT_TRUE(platform.setup.present);

  ASSERT_EQ(platform.rootBridges[0].size(), 2u);
  const PciNodeSpec& port = platform.rootBridges[0][0];
  EXPECT_EQ(port.kind, PciKind::RootPort);
  ASSERT_EQ(port.children.size(), 1u);
  const PciNodeSpec& upstream = port.children[0];
  EXPECT_EQ(upstream.kind, PciKind::SwitchUpstream);
  ASSERT_EQ(upstream.children.size(), 2u);
  ASSERT_EQ(upstream.children[0].children.size(), 1u);
  const PciNodeSpec& drive = upstream.children[0].children[0];
  EXPECT_TRUE(drive.synthesised);
  ASSERT_EQ(drive.bars.size(), 2u);
  EXPECT_EQ(drive.bars[0].kind, BarKind::Memory64);
  EXPECT_EQ(drive.bars[0].size, 16u << 20);
  EXPECT_EQ(drive.bars[1].index, 2);
  EXPECT_EQ(drive.bars[1].kind, BarKind::Io);
  EXPECT_EQ(drive.bars[1].size, 256u);

  BootReport report = BootPlatform(platform, BootOptions{});
  ASSERT_TRUE(report.error.empty()) << report.error;
  ASSERT_EQ(report.rootHpcs.size(), 1u);
  EXPECT_EQ(report.rootHpcs[0].device, 0x1C);
  const BootNodeReport& booted = report.rootBridges[0][0];
  EXPECT_EQ(booted.reserve.busNumbers, 20u);
  EXPECT_EQ(booted.reserve.memBytes, uint64_t{300} << 20);
  EXPECT_EQ(booted.firmwareReserve.busNumbers, 10u);
}

// Each bad input is one line: status 1 and no board for what leaves no
// sound tree, a notice and the board without that part otherwise.
TEST(LiveImport, BadInput_IsOneLineAndExitOneOrANotice) {
  struct Case {
    const char* name;
    std::function<void(LiveRoot&, std::string*)> spoil;  // may replace ROOT
    int status;
    const char* line;
  };
  const std::string drive = "0000:03:00.0";
  const Case cases[] = {
      {"missing ROOT", [](LiveRoot& m, std::string* root) { *root = (m.Root() / "nope").string(); },
       1, "cannot open"},
      {"ROOT without sysfs",
       [](LiveRoot& m, std::string* root) {
         fs::create_directory(m.Root() / "empty");
         *root = (m.Root() / "empty").string();
       },
       1, "has no sys/bus/pci/devices; expected the root of a Linux machine"},
      {"no function",
       [](LiveRoot& m, std::string*) {
         fs::remove_all(m.Devices());
         fs::create_directory(m.Devices());
       },
       1, "devices holds no PCI function"},
      {"one function named twice",
       [](LiveRoot& m, std::string*) {
         fs::create_symlink("../../../devices/0000:00:1c.0", m.Entry("00000:00:1c.0"));
       },
       1, "names the function"},
      {"config shorter than 64 bytes",
       [&](LiveRoot& m, std::string*) {
         m.ConfigOf(drive).resize(12);
         m.Rewrite(drive);
       },
       1, "0000:03:00.0/config holds 12 bytes; expected at least the 64"},
      {"symbolic-link loop",
       [](LiveRoot& m, std::string*) {
         fs::create_symlink("0000:00:1d.0", m.Entry("0000:00:1d.0"));
       },
       1, "0000:00:1d.0 is a loop of symbolic links"},
      {"function gone: its folder is empty",
       [](LiveRoot& m, std::string*) { fs::create_directory(m.Entry("0000:00:1e.0")); }, 1,
       "0000:00:1e.0/config is gone: the function was removed while the tree was read"},
      {"function gone: its link leads nowhere",
       [](LiveRoot& m, std::string*) {
         fs::create_symlink("../../../devices/0000:00:1e.0", m.Entry("0000:00:1e.0"));
       },
       1, "0000:00:1e.0/config is gone"},
      {"bus numbers that contradict the tree",
       [](LiveRoot& m, std::string*) {
         Put8(m.ConfigOf("0000:02:01.0"), kSecondaryBus, 0x03);
         m.Rewrite("0000:02:01.0");
       },
       1, "devices/0000:02:01.0: bus 03 below 0000:02:01.0 is already the secondary bus"},
      {"resource with garbage lines",
       [&](LiveRoot& m, std::string*) {
         WriteFile(m.Folder(drive) / "resource", std::string("0x0 0x0 0x0\nhello\n"));
       },
       0, "0000:03:00.0/resource: line 2 is not three hexadecimal numbers"},
      {"resource that ends below its start",
       [&](LiveRoot& m, std::string*) {
         WriteFile(m.Folder(drive) / "resource", std::string("0x2000 0x1000 0x200\n"));
       },
       0, "0000:03:00.0/resource: line 1 ends at 0x1000, below its start 0x2000"},
      {"bridge that gives only its header",
       [](LiveRoot& m, std::string*) {
         m.ConfigOf("0000:02:01.0").resize(kHexHeaderBytes);
         m.Rewrite("0000:02:01.0");
       },
       0, "2 of 6 functions give only the 64-byte header"},
      {"entry that names no function",
       [](LiveRoot& m, std::string*) { fs::create_directory(m.Entry("README")); }, 0,
       "README is passed over"},
      {"no UEFI variables", [](LiveRoot& m, std::string*) { fs::remove_all(m.Efivars()); }, 0,
       "there are no UEFI variables at"},
      {"variable missing",
       [](LiveRoot& m, std::string*) { fs::remove(m.VariablePath(kPchSetupName, kPchSetupGuid)); },
       0, "PchSetup: there is no "},
      {"variable of the wrong size",
       [](LiveRoot& m, std::string*) {
         m.Variable(kPchSetupName, kPchSetupGuid, Efivarfs(std::vector<uint8_t>(100, 1)));
       },
       0, "holds 100 bytes of data, not the 2060 the driver reads"},
      {"variable shorter than its attributes",
       [](LiveRoot& m, std::string*) {
         m.Variable(kPchSetupName, kPchSetupGuid, std::vector<uint8_t>(2, 7));
       },
       0, "holds 2 bytes, fewer than the 4 bytes of attributes"},
      {"variable that cannot be read",
       [](LiveRoot& m, std::string*) {
         fs::path path = m.VariablePath(kPchSetupName, kPchSetupGuid);
         fs::remove(path);
         fs::create_directory(path);
       },
       0, "PchSetup: cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveRoot machine;
    std::string root = machine.Root().string();
    c.spoil(machine, &root);
    ImportRun run = RunImport({"--live", root});
    EXPECT_EQ(run.status, c.status) << run.err;
    std::vector<std::string> lines = Lines(run.err);
    auto hit = std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return Has(line, c.line); });
    ASSERT_NE(hit, lines.end()) << run.err;
    EXPECT_EQ(hit->rfind("hpcpad import: ", 0), 0u) << *hit;
    // What sysfs lacks is said once, in its own terms, never as lspci's.
    EXPECT_FALSE(Has(run.err, "lspci")) << run.err;
    if (c.status != 0) {
      EXPECT_EQ(lines.size(), 1u) << run.err;
      EXPECT_TRUE(run.out.empty());
      continue;
    }
    // The board is whole but for what the line names, which the
    // description says too.
    PlatformSpec platform = Parsed(run);
    EXPECT_EQ(platform.rootBridges[0].size(), 2u);
    EXPECT_TRUE(Has(platform.description, c.line)) << platform.description;
  }
}

// Other domains are the file import's: a second root bus is root bridge 1,
// and a third is answered as an lspci listing of the same functions is.
TEST(LiveImport, Domains_AreKeptOrRefusedAsTheFileImportDoes) {
  LiveRoot machine;
  const Config endpoint(kHexExtendedBytes, 0x0200, kHeaderLayoutEndpoint);
  machine.Function("0001:00:00.0", endpoint.bytes);
  ImportRun kept = machine.Import();
  ASSERT_EQ(kept.status, 0) << kept.err;
  PlatformSpec platform = Parsed(kept);
  ASSERT_EQ(platform.rootBridges[1].size(), 1u);
  EXPECT_EQ(platform.rootBridges[1][0].name, "0001:00:00.0 8086:1234");

  machine.Function("0002:00:00.0", endpoint.bytes);
  ImportRun live = machine.Import();
  std::string listing;
  for (const char* domain : {"0000", "0001", "0002"}) {
    listing += LspciListing(std::string(domain) + ":00:00.0 Ethernet controller [0200]: Intel",
                            endpoint.bytes);
  }
  ImportRun file = RunImport({"-"}, listing);
  EXPECT_EQ(live.status, file.status) << live.err << file.err;
  if (file.status == 0) {
    for (size_t r = 0; r < 2; ++r) {
      EXPECT_EQ(Parsed(live).rootBridges[r].size(), Parsed(file).rootBridges[r].size() + (r == 0));
    }
  } else {
    EXPECT_TRUE(Has(live.err, "devices/0002:00:00.0: a third root bus")) << live.err;
    EXPECT_TRUE(live.out.empty());
  }
}

// Without its PchSetup the board keeps what the tree suggests: hot-plug on
// for the HotPlug+ port, the firmware's reserve as its amounts.
TEST(LiveImport, VariableLeftOut_LeavesTheDerivedValues) {
  LiveRoot machine;
  machine.Variable(kPchSetupName, kPchSetupGuid, Efivarfs(std::vector<uint8_t>(100, 1)));
  ImportRun run = machine.Import();
  ASSERT_EQ(run.status, 0) << run.err;
  PlatformSpec platform = Parsed(run);
  EXPECT_EQ(platform.pchSetup.size, kPchSetupBytes);
  EXPECT_EQ(platform.pchSetup.rootPortHotPlug[0], 1);
  EXPECT_EQ(platform.pchSetup.portBusCount[0], 10);
  EXPECT_EQ(platform.saSetup.pmem64BitEnable, 1);  // the others are still the board's
}

// --variable takes a saved file in place of efivars (--raw: data alone),
// and lays it into a board imported from lspci output as well.
TEST(LiveImport, SavedVariables_AreLaidForLiveAndFileImports) {
  LiveRoot machine;
  PchSetupSpec pch = FixturePchSetup();
  pch.portBusCount[0] = 7;
  fs::path raw = machine.Root() / "pch.bin";
  WriteFile(raw, BuildPchSetup(pch));
  ImportRun live = machine.Import({"--variable", "PchSetup=" + raw.string(), "--raw"});
  ASSERT_EQ(live.status, 0) << live.err;
  EXPECT_EQ(Parsed(live).pchSetup.portBusCount[0], 7);

  SetupSpec setup;
  setup.paddingOverrideMaster = 1;
  fs::path saved = machine.Root() / "setup.var";
  WriteFile(saved, Efivarfs(BuildSetup(setup)));
  Config chipset(kHexHeaderBytes, 0x0601, kHeaderLayoutEndpoint);
  Put16(chipset.bytes, kDeviceId, kChipsetDeviceId);
  ImportRun file = RunImport({"--variable", "Setup=" + saved.string(), "-"},
                             LspciListing("00:1f.0 ISA bridge: Intel", chipset.bytes));
  ASSERT_EQ(file.status, 0) << file.err;
  PlatformSpec platform = Parsed(file);
  EXPECT_TRUE(platform.setup.present);
  EXPECT_EQ(platform.setup.paddingOverrideMaster, 1);
  EXPECT_TRUE(Has(platform.description, "Setup is the board's own, 3207 bytes"));
}

TEST(LiveImport, BadArguments_AreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--variable", "Bogus=x", "-"},
      {"--variable", "PchSetup", "-"},
      {"--variable", "PchSetup=", "-"},
      {"--variable"},
      {"--raw", "--live"},
      {"--live", "/", "/"},
      {"--variable", "Setup=a", "--variable", "Setup=b", "-"},
  };
  for (const std::vector<std::string>& args : cases) {
    ImportRun run = RunImport(args);
    EXPECT_EQ(run.status, 2) << args[0] << " " << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  }
}

// The BARs of a resource file: the first lines only, by their flags.
TEST(LiveImport, ResourceLines_GiveTheBarsByTheirFlags) {
  std::vector<LspciRegion> regions;
  std::string problem;
  ASSERT_TRUE(
      ReadSysfsResource("0x0000000080000000 0x000000008000ffff 0x0000000000040200\n"
                        "0x0000004000000000 0x000000400fffffff 0x000000000014220c\n"
                        "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                        "0x0000000000000000 0x00000000000000ff 0x0000000020040101\n"
                        "0x00000000a0000000 0x00000000afffffff 0x0000000000000200\n",
                        4, &regions, &problem))
      << problem;
  ASSERT_EQ(regions.size(), 3u);  // the window on line 5 is past the BARs asked for
  EXPECT_EQ(regions[0].size, 64u << 10);
  EXPECT_FALSE(regions[0].is64);
  EXPECT_TRUE(regions[1].is64 && regions[1].prefetchable);
  EXPECT_EQ(regions[1].size, 256u << 20);
  EXPECT_EQ(regions[2].index, 3);  // unassigned, yet its size is known
  EXPECT_TRUE(regions[2].io);
  EXPECT_EQ(regions[2].size, 256u);
  for (const char* bad : {"0x1 0x2\n", "0x1  0x2 0x200\n", "1 2 0x200\n", "0x1 0x2 0x200 0x4\n"}) {
    EXPECT_FALSE(ReadSysfsResource(bad, 6, &regions, &problem)) << bad;
    EXPECT_TRUE(regions.empty());
  }
}

// This machine's own tree: the functions the import read are the ones
// lspci lists, with the same identities, and the board boots.
TEST(LiveImport, ThisMachine_GivesTheFunctionsLspciLists) {
  std::error_code code;
  if (fs::is_empty("/sys/bus/pci/devices", code) || code) {
    GTEST_SKIP() << "this machine has no PCI functions in /sys/bus/pci/devices";
  }
  std::unique_ptr<FILE, int (*)(FILE*)> lspci(popen("lspci -nD 2>/dev/null", "r"), pclose);
  std::set<std::string> listed;
  char line[512];
  while (lspci && fgets(line, sizeof line, lspci.get()) != nullptr) {
    // "0000:00:1c.4 0604: 8086:a33c (rev f0)": the address and the identity.
    std::istringstream fields(line);
    std::string address, classCode, ids;
    fields >> address >> classCode >> ids;
    listed.insert(address + " " + ids);
  }
  if (listed.empty()) GTEST_SKIP() << "lspci -nD lists nothing here (pciutils missing?)";

  ImportRun run = RunImport({"--live"});
  ASSERT_EQ(run.status, 0) << run.err;
  PlatformSpec platform = Parsed(run);
  std::set<std::string> imported;
  std::function<void(const std::vector<PciNodeSpec>&)> walk =
      [&](const std::vector<PciNodeSpec>& nodes) {
        for (const PciNodeSpec& node : nodes) {
          // Names are "00:1c.4 8086:a33c", the domain only when it is not 0.
          std::string name = node.name;
          if (name.find(':') == 2) name = "0000:" + name;
          imported.insert(name);
          walk(node.children);
        }
      };
  for (const std::vector<PciNodeSpec>& bridge : platform.rootBridges) walk(bridge);
  EXPECT_EQ(imported, listed);
  BootReport report = BootPlatform(platform, BootOptions{});
  EXPECT_TRUE(report.error.empty()) << report.error;
  EXPECT_EQ(report.entryStatus, 0u);
}

}  // namespace
