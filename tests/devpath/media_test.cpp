// Media and BBS node texts, each node rendered alone through DevicePathToText.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/devpath/node_bytes.h"
#include "tests/devpath/text_fixture.h"

namespace {

using namespace node_bytes;

constexpr uint8_t kMedia = 0x04;
constexpr uint8_t kBbs = 0x05;

Bytes Media(uint8_t subType, const Bytes& data) { return Node(kMedia, subType, data); }

using TextCase = NodeTextCase;

class MediaText : public NodeTextTableTest {};
using MediaNodes = DevicePathTextTest;

TEST_P(MediaText, RendersNode) { EXPECT_EQ(NodeText(GetParam().node), GetParam().text); }

const std::string kSampleGuid = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";

// Partition 1 from 0x800 for 0x100000 sectors with the given 16 signature
// bytes, Partition Format 2 (never shown) and the signature type.
Bytes HardDrive(const Bytes& signature, uint8_t signatureType) {
  return Media(1, Cat({U32(1), U64(0x800), U64(0x100000), signature, U8(2), U8(signatureType)}));
}
const Bytes kMbrSignature = Cat({U32(0x0001ABCD), Zeros(12)});

// Start 0x100001000 and end 0x200000FFF, each stored as two halves, low first.
Bytes RamDisk(const std::string& diskType, uint16_t instance) {
  return Media(9,
               Cat({U32(0x1000), U32(0x1), U32(0xFFF), U32(0x2), Guid(diskType), U16(instance)}));
}

// A BBS node with every Status Flag bit set, which is never shown.
Bytes Bbs(uint16_t deviceType, const Bytes& description) {
  return Node(kBbs, 1, Cat({U16(deviceType), U16(0xFFFF), description}));
}

INSTANTIATE_TEST_SUITE_P(
    Media, MediaText,
    ::testing::Values(
        TextCase{"HardDriveMbr", HardDrive(kMbrSignature, 1),
                 "HD(1,MBR,0x0001ABCD,0x800,0x100000)"},
        TextCase{"HardDriveGpt", HardDrive(Guid(kSampleGuid), 2),
                 "HD(1,GPT,8BE4DF61-93CA-11D2-AA0D-00E098032B8C,0x800,0x100000)"},
        TextCase{"HardDriveNoSignature", HardDrive(kMbrSignature, 0), "HD(1,0,0,0x800,0x100000)"},
        TextCase{"HardDriveUnknownSignatureType", HardDrive(Guid(kSampleGuid), 7),
                 "HD(1,7,0,0x800,0x100000)"},
        // The partition start and size after the boot entry are not shown.
        TextCase{"CdromBootEntryOnly", Media(2, Cat({U32(2), U64(0x40), U64(0x800)})),
                 "CDROM(0x2)"},
        TextCase{"FilePathPercentUnchanged", Media(4, Wide(u"\\EFI\\100%.efi")), "\\EFI\\100%.efi"},
        TextCase{"FilePathConversionsUnchanged", Media(4, Wide(u"%s%d%%")), "%s%d%%"},
        TextCase{"FilePathWithoutTerminator", Media(4, Wide(u"\\boot.efi", false)), "\\boot.efi"},
        TextCase{"FilePathStopsAtZero", Media(4, Cat({Wide(u"\\a"), Wide(u"junk", false)})), "\\a"},
        TextCase{"FilePathOddByteIgnored", Media(4, Cat({Wide(u"\\a", false), {'b'}})), "\\a"},
        TextCase{"FilePathEmpty", Media(4, {}), ""},
        TextCase{"MediaProtocol", Media(5, Guid(kSampleGuid)),
                 "Media(8BE4DF61-93CA-11D2-AA0D-00E098032B8C)"},
        TextCase{"FirmwareVolume", Media(7, Guid("7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1")),
                 "Fv(7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1)"},
        TextCase{"FirmwareFile", Media(6, Guid(kSampleGuid)),
                 "FvFile(8BE4DF61-93CA-11D2-AA0D-00E098032B8C)"},
        TextCase{"RelativeOffset", Media(8, Cat({U32(0xFFFFFFFF), U64(0x10), U64(~0ull)})),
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
        TextCase{"NamedTypeStatusFlagHidden", Bbs(2, Ascii("Disk0")), "BBS(HD,Disk0)"},
        TextCase{"OtherTypeAsNumber", Bbs(0x80, Ascii("Disk0")), "BBS(0x80,Disk0)"},
        TextCase{"TypeZeroAsNumber", Bbs(0, Ascii("x")), "BBS(0x0,x)"},
        TextCase{"TypeSevenAsNumber", Bbs(7, Ascii("x")), "BBS(0x7,x)"},
        TextCase{"DescriptionWithoutTerminator", Bbs(5, Chars("Stick")), "BBS(USB,Stick)"},
        TextCase{"DescriptionStopsAtZero", Bbs(3, Cat({Ascii("CD"), Chars("junk")})),
                 "BBS(CDROM,CD)"},
        TextCase{"WithoutDescription", Bbs(6, {}), "BBS(Network,)"}),
    CaseName);

// Every named device type, so that each name is checked against its number.
TEST_F(MediaNodes, BbsNamesEveryListedType) {
  const char* kNames[] = {"Floppy", "HD", "CDROM", "PCMCIA", "USB", "Network"};
  for (uint16_t type = 1; type <= 6; ++type) {
    EXPECT_EQ(NodeText(Bbs(type, Ascii("d"))), std::string("BBS(") + kNames[type - 1] + ",d)");
  }
}

// A boot option's path: the partition, then the loader's file path.
TEST_F(MediaNodes, FilePathAfterPartition) {
  EXPECT_EQ(TextOf(Path({HardDrive(Guid(kSampleGuid), 2), Media(4, Wide(u"\\EFI\\BOOTX64.EFI"))})),
            "HD(1,GPT,8BE4DF61-93CA-11D2-AA0D-00E098032B8C,0x800,0x100000)/\\EFI\\BOOTX64.EFI");
}

}  // namespace
