// Media and BBS node texts, each node rendered alone through DevicePathToText.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "devpath/device_path_to_text.h"
#include "firmware/memory.h"
#include "sim/session.h"

namespace {

constexpr uint8_t kMedia = 0x04;
constexpr uint8_t kBbs = 0x05;

// One node laid out field by field, little-endian; Path() fills in its Length
// and closes the path with End Entire.
class Node {
 public:
  Node(uint8_t type, uint8_t subType) : bytes_{type, subType, 0, 0} {}
  Node& U8(uint64_t value) { return Le(value, 1); }
  Node& U16(uint64_t value) { return Le(value, 2); }
  Node& U32(uint64_t value) { return Le(value, 4); }
  Node& U64(uint64_t value) { return Le(value, 8); }
  Node& Zeros(size_t count) {
    bytes_.resize(bytes_.size() + count, 0);
    return *this;
  }
  // 8-bit characters, no terminator unless the text holds one.
  Node& Narrow(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  // 16-bit characters, no terminator unless the text holds one.
  Node& Wide(std::u16string_view text) {
    for (char16_t c : text) U16(c);
    return *this;
  }
  // A GUID given in its registry form, stored in its binary layout.
  Node& Guid(std::string_view text) {
    auto hex = [&](size_t at, size_t digits) {
      return std::stoull(std::string(text.substr(at, digits)), nullptr, 16);
    };
    U32(hex(0, 8)).U16(hex(9, 4)).U16(hex(14, 4));
    for (size_t at : {19, 21, 24, 26, 28, 30, 32, 34}) U8(hex(at, 2));
    return *this;
  }
  std::vector<uint8_t> Path() const {
    std::vector<uint8_t> path = bytes_;
    path[2] = static_cast<uint8_t>(path.size());
    path[3] = static_cast<uint8_t>(path.size() >> 8);
    path.insert(path.end(), {0x7F, 0xFF, 0x04, 0x00});
    return path;
  }

 private:
  Node& Le(uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

// The path's text as 8-bit characters ("?" for anything outside ASCII), or
// "<null>" when the converter returns null.
std::string TextOf(const std::vector<uint8_t>& path) {
  CHAR16* text = DevicePathToText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data()));
  if (text == nullptr) return "<null>";
  std::string narrow;
  for (const CHAR16* c = text; *c != 0; ++c) narrow.push_back(*c < 0x80 ? char(*c) : '?');
  FreeBuffer(text);
  return narrow;
}

struct TextCase {
  const char* name;
  std::vector<uint8_t> path;
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class MediaText : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override { ResetSimulation(); }
};

TEST_P(MediaText, RendersNode) { EXPECT_EQ(TextOf(GetParam().path), GetParam().text); }

std::string CaseName(const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; }

constexpr const char* kSampleGuid = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";

// Partition 1 from 0x800 for 0x100000 sectors, up to its 16 signature bytes.
Node HardDrive() { return Node(kMedia, 1).U32(1).U64(0x800).U64(0x100000); }

// The Partition Format byte after the signature, never shown.
constexpr uint8_t kPartitionFormat = 2;

// Start 0x100001000 and end 0x200000FFF, each stored low half first.
std::vector<uint8_t> RamDisk(std::string_view diskType, uint16_t instance) {
  return Node(kMedia, 9)
      .U32(0x1000)
      .U32(0x1)
      .U32(0xFFF)
      .U32(0x2)
      .Guid(diskType)
      .U16(instance)
      .Path();
}

std::vector<uint8_t> Bbs(uint16_t deviceType, std::string_view description) {
  return Node(kBbs, 1).U16(deviceType).U16(0xFFFF).Narrow(description).Path();
}

INSTANTIATE_TEST_SUITE_P(
    Media, MediaText,
    ::testing::Values(
        TextCase{"HardDriveMbr",
                 HardDrive().U32(0x0001ABCD).Zeros(12).U8(kPartitionFormat).U8(1).Path(),
                 "HD(1,MBR,0x0001ABCD,0x800,0x100000)"},
        TextCase{"HardDriveGpt", HardDrive().Guid(kSampleGuid).U8(kPartitionFormat).U8(2).Path(),
                 "HD(1,GPT,8BE4DF61-93CA-11D2-AA0D-00E098032B8C,0x800,0x100000)"},
        TextCase{"HardDriveNoSignature",
                 HardDrive().U32(0x0001ABCD).Zeros(12).U8(kPartitionFormat).U8(0).Path(),
                 "HD(1,0,0,0x800,0x100000)"},
        TextCase{"HardDriveUnknownSignatureType",
                 HardDrive().Zeros(16).U8(kPartitionFormat).U8(7).Path(),
                 "HD(1,7,0,0x800,0x100000)"},
        // The partition start and size after the boot entry are not shown.
        TextCase{"CdromBootEntryOnly", Node(kMedia, 2).U32(2).U64(0x40).U64(0x800).Path(),
                 "CDROM(0x2)"},
        TextCase{"FilePathPercentUnchanged", Node(kMedia, 4).Wide(u"\\EFI\\100%.efi").U16(0).Path(),
                 "\\EFI\\100%.efi"},
        TextCase{"FilePathConversionsUnchanged", Node(kMedia, 4).Wide(u"%s%d%%").U16(0).Path(),
                 "%s%d%%"},
        TextCase{"FilePathWithoutTerminator", Node(kMedia, 4).Wide(u"\\boot.efi").Path(),
                 "\\boot.efi"},
        TextCase{"FilePathStopsAtZero", Node(kMedia, 4).Wide(u"\\a").U16(0).Wide(u"junk").Path(),
                 "\\a"},
        TextCase{"FilePathEmpty", Node(kMedia, 4).Path(), ""},
        TextCase{"MediaProtocol", Node(kMedia, 5).Guid(kSampleGuid).Path(),
                 "Media(8BE4DF61-93CA-11D2-AA0D-00E098032B8C)"},
        TextCase{"FirmwareVolume",
                 Node(kMedia, 7).Guid("7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1").Path(),
                 "Fv(7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1)"},
        TextCase{"FirmwareFile", Node(kMedia, 6).Guid(kSampleGuid).Path(),
                 "FvFile(8BE4DF61-93CA-11D2-AA0D-00E098032B8C)"},
        TextCase{"RelativeOffset",
                 Node(kMedia, 8).U32(0xFFFFFFFF).U64(0x10).U64(0xFFFFFFFFFFFFFFFF).Path(),
                 "Offset(0x10,0xFFFFFFFFFFFFFFFF)"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    RamDisk, MediaText,
    ::testing::Values(
        TextCase{"VirtualDisk", RamDisk("77AB535A-45FC-624B-5560-F7B281D1F96E", 0),
                 "VirtualDisk(0x100001000,0x200000FFF,0)"},
        TextCase{"VirtualCd", RamDisk("3D5ABD30-4175-87CE-6D64-D2ADE523C4BB", 1),
                 "VirtualCD(0x100001000,0x200000FFF,1)"},
        TextCase{"PersistentVirtualDisk", RamDisk("5CEA02C9-4D07-69D3-269F-4496FBE096F9", 2),
                 "PersistentVirtualDisk(0x100001000,0x200000FFF,2)"},
        TextCase{"PersistentVirtualCd", RamDisk("08018188-42CD-BB48-100F-5387D53DED3D", 300),
                 "PersistentVirtualCD(0x100001000,0x200000FFF,300)"},
        // One byte off a known type is another type.
        TextCase{"OtherTypeCarriesGuid", RamDisk("77AB535A-45FC-624B-5560-F7B281D1F96F", 3),
                 "RamDisk(0x100001000,0x200000FFF,3,77AB535A-45FC-624B-5560-F7B281D1F96F)"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Bbs, MediaText,
    ::testing::Values(
        TextCase{"NamedTypeStatusFlagHidden", Bbs(2, std::string_view("Disk0\0", 6)),
                 "BBS(HD,Disk0)"},
        TextCase{"OtherTypeAsNumber", Bbs(0x80, std::string_view("Disk0\0", 6)), "BBS(0x80,Disk0)"},
        TextCase{"TypeZeroAsNumber", Bbs(0, std::string_view("x\0", 2)), "BBS(0x0,x)"},
        TextCase{"TypeSevenAsNumber", Bbs(7, std::string_view("x\0", 2)), "BBS(0x7,x)"},
        TextCase{"DescriptionWithoutTerminator", Bbs(5, "Stick"), "BBS(USB,Stick)"},
        TextCase{"DescriptionStopsAtZero", Bbs(3, std::string_view("CD\0junk", 7)),
                 "BBS(CDROM,CD)"},
        TextCase{"WithoutDescription", Bbs(6, ""), "BBS(Network,)"}),
    CaseName);

// Every named device type, so that each name is checked against its number.
TEST(BbsText, NamesEveryListedType) {
  const char* kNames[] = {"Floppy", "HD", "CDROM", "PCMCIA", "USB", "Network"};
  for (uint16_t type = 1; type <= 6; ++type) {
    ResetSimulation();
    EXPECT_EQ(TextOf(Bbs(type, std::string_view("d\0", 2))),
              std::string("BBS(") + kNames[type - 1] + ",d)");
  }
}

// A file path after a hard drive and a firmware file after a volume, as a
// boot option names them.
TEST(MediaPath, NodesJoinWithSlashes) {
  ResetSimulation();
  std::vector<uint8_t> path = HardDrive().Guid(kSampleGuid).U8(kPartitionFormat).U8(2).Path();
  path.resize(path.size() - 4);
  std::vector<uint8_t> file = Node(kMedia, 4).Wide(u"\\EFI\\BOOT\\BOOTX64.EFI").U16(0).Path();
  path.insert(path.end(), file.begin(), file.end());
  EXPECT_EQ(TextOf(path),
            "HD(1,GPT,8BE4DF61-93CA-11D2-AA0D-00E098032B8C,0x800,0x100000)/"
            "\\EFI\\BOOT\\BOOTX64.EFI");
}

}  // namespace
