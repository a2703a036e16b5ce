// The image loader against a minimal driver image built here byte by byte,
// whole and with one fault at a time.
#include "tools/image/efi_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "include/byte_access.h"

namespace {

// Layout of the minimal image: headers, then .text (returns its second
// argument), .data (an absolute address of the entry point at byte 8, raw
// bytes shorter than the section) and .reloc (one 64-bit fix-up and one
// padding entry).
constexpr uint64_t kImageBase = 0x140000000;
// Four pages of 0x1000 bytes: the headers, .text, .data and .reloc. The outside-the-image cases
// below count from this end.
constexpr uint32_t kSizeOfImage = 0x4000;
constexpr uint32_t kPeOffset = 0x40;
constexpr uint32_t kCoff = kPeOffset + 4;
// The COFF header is 20 bytes long, and the optional header follows it directly.
constexpr uint32_t kOpt = kCoff + 20;
// 112 fixed bytes and 16 data directories of 8 bytes each.
constexpr uint32_t kOptSize = 240;
// 0x40 + 4 + 20 + 240 = 0x148. Three headers of 40 bytes end at 0x1C0, within the 0x200 bytes set
// aside for headers.
constexpr uint32_t kSectionTable = kOpt + kOptSize;
constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kTextRva = 0x1000;
constexpr uint32_t kDataRva = 0x2000;
constexpr uint32_t kDataVirtualSize = 0x400;  // raw data is 0x200: the rest is zero-filled
// Not at byte 0, so that the first byte of .data still holds the fill value the tests look for.
constexpr uint32_t kPointerInData = 8;
constexpr uint32_t kRelocRva = 0x3000;
constexpr uint32_t kRelocFile = 0x600;
constexpr uint32_t kFileSize = 0x800;
// Any value but 0 would do: it has to differ from the zero-filled part of .data.
constexpr uint8_t kDataFill = 0xAB;

// mov rax, rdx ; ret: under the Microsoft x64 convention rdx is the second
// argument, so the entry point answers with the system table it was given.
void WriteUint32(void* base, size_t offset, uint32_t value) {
  // PE fields are little-endian, so the low half goes first: 0x12345678 puts 0x5678 at offset and
  // 0x1234 two bytes further on.
  WriteUint16(base, offset, static_cast<uint16_t>(value));
  WriteUint16(base, offset + 2, static_cast<uint16_t>(value >> 16));
}

const std::vector<uint8_t> kReturnSecondArgument = {0x48, 0x89, 0xD0, 0xC3};

// Fills one 40-byte section header. The name field is 8 bytes without a terminator, so a longer
// name would run into the virtual size at byte 8. The raw size is 0x200 for all sections, which
// makes .data shorter in the file than in memory.
void PutSection(std::vector<uint8_t>& file, int index, const char* name, uint32_t virtualSize,
                uint32_t rva, uint32_t fileOffset, uint32_t characteristics) {
  uint32_t at = kSectionTable + 40 * index;
  for (int i = 0; name[i] != '\0'; ++i) file[at + i] = static_cast<uint8_t>(name[i]);
  WriteUint32(file.data(), at + 8, virtualSize);
  WriteUint32(file.data(), at + 12, rva);
  WriteUint32(file.data(), at + 16, kFileAlignment);
  WriteUint32(file.data(), at + 20, fileOffset);
  WriteUint32(file.data(), at + 36, characteristics);
}

// The buffer starts zeroed, so header fields not written here read as 0. The fault cases patch
// this result at the same offsets, so a change of layout has to keep the constants above in step.
std::vector<uint8_t> MinimalDriver() {
  std::vector<uint8_t> file(kFileSize, 0);
  uint8_t* p = file.data();
  WriteUint16(p, 0, 0x5A4D);
  WriteUint32(p, 0x3C, kPeOffset);
  WriteUint32(p, kPeOffset, 0x00004550);
  WriteUint16(p, kCoff + 0, kPeMachineX64);
  WriteUint16(p, kCoff + 2, 3);  // sections
  WriteUint16(p, kCoff + 16, kOptSize);
  WriteUint16(p, kCoff + 18, 0x2022);  // executable, large address aware, DLL
  WriteUint16(p, kOpt + 0, kPeMagicPe32Plus);
  WriteUint32(p, kOpt + 16, kTextRva);  // entry point
  WriteUint64(p, kOpt + 24, kImageBase);
  WriteUint32(p, kOpt + 32, 0x1000);  // section alignment
  WriteUint32(p, kOpt + 36, kFileAlignment);
  WriteUint32(p, kOpt + 56, kSizeOfImage);
  WriteUint32(p, kOpt + 60, kFileAlignment);  // size of headers
  WriteUint16(p, kOpt + 68, kPeSubsystemEfiBootServiceDriver);
  WriteUint32(p, kOpt + 108, 16);  // data directories
  // A directory entry is an RVA and then a size. The size 12 is the 8-byte block header and two
  // 2-byte entries.
  WriteUint32(p, kOpt + 112 + 8 * kPeDirectoryBaseRelocation, kRelocRva);
  WriteUint32(p, kOpt + 112 + 8 * kPeDirectoryBaseRelocation + 4, 12);
  PutSection(file, 0, ".text", 0x10, kTextRva, 0x200, 0x60000020);
  PutSection(file, 1, ".data", kDataVirtualSize, kDataRva, 0x400, 0xC0000040);
  PutSection(file, 2, ".reloc", 12, kRelocRva, kRelocFile, 0x42000040);
  std::copy(kReturnSecondArgument.begin(), kReturnSecondArgument.end(), file.begin() + 0x200);
  std::fill(file.begin() + 0x400, file.begin() + 0x600, kDataFill);
  // Has to come after the fill, which would overwrite it. The file holds 0x140001000, the entry
  // point's address at the preferred base, so it is wrong at any other base until it is relocated.
  WriteUint64(p, 0x400 + kPointerInData, kImageBase + kTextRva);
  WriteUint32(p, kRelocFile, kDataRva);  // block page
  WriteUint32(p, kRelocFile + 4, 12);    // block size
  // The top four bits are the type and the low twelve the offset in the block's page: page 0x2000
  // and offset 8 point at RVA 0x2008, where the pointer lies.
  WriteUint16(p, kRelocFile + 8, (kPeRelocationDir64 << 12) | kPointerInData);
  WriteUint16(p, kRelocFile + 10, 0);  // padding
  return file;
}

TEST(EfiImageLoad, MinimalDriver_IsLaidOutRelocatedAndCalledWithTheFirmwareConvention) {
  std::string error;
  std::unique_ptr<EfiImage> image = EfiImage::Load(MinimalDriver(), &error);
  ASSERT_TRUE(image) << error;
  const uint8_t* base = image->Base();
  // At the preferred base the fix-up would add 0, and the pointer check below would pass without
  // any relocation having been done.
  EXPECT_NE(reinterpret_cast<uintptr_t>(base), kImageBase);

  EXPECT_EQ(ReadUint64(base, kDataRva + kPointerInData),
            reinterpret_cast<uintptr_t>(base) + kTextRva);
  EXPECT_EQ(base[kDataRva], kDataFill);
  EXPECT_EQ(base[kDataRva + 0x1FF], kDataFill);
  // The raw data ends at byte 0x1FF of .data; bytes 0x200 to 0x3FF have no file data and must be
  // zero.
  std::vector<uint8_t> tail(base + kDataRva + 0x200, base + kDataRva + kDataVirtualSize);
  EXPECT_EQ(tail, std::vector<uint8_t>(tail.size(), 0)) << "the virtual size past the raw data";

  // A made-up address is enough, because the code hands it back without reading through it. Under
  // the System V convention the second argument would be in rsi, so getting this value back also
  // shows that the call used the firmware's convention.
  auto* table = reinterpret_cast<EFI_SYSTEM_TABLE*>(uintptr_t{0x5151});
  EXPECT_EQ(image->Entry()(nullptr, table), 0x5151u);
}

TEST(EfiImageLoad, Restore_PutsBackLoadTimeData) {
  std::string error;
  std::unique_ptr<EfiImage> image = EfiImage::Load(MinimalDriver(), &error);
  ASSERT_TRUE(image) << error;
  uint8_t* data = const_cast<uint8_t*>(image->Base()) + kDataRva;
  // Overwrites all three kinds of content at once: the fill bytes, the relocated pointer and the
  // zero tail. The checks after Restore look at one of each, and the pointer must hold the address
  // for the current base, not the one in the file.
  std::fill(data, data + kDataVirtualSize, 0x11);  // the driver changing its static data
  ASSERT_TRUE(image->Restore(&error)) << error;
  EXPECT_EQ(ReadUint64(image->Base(), kDataRva + kPointerInData),
            reinterpret_cast<uintptr_t>(image->Base()) + kTextRva);
  EXPECT_EQ(data[0], kDataFill);
  EXPECT_EQ(data[kDataVirtualSize - 1], 0);
}

// One way to spoil the minimal driver. The fault edits the file in place, and the error must
// contain says.
struct Refusal {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> fault;
  const char* says;  // part of the error line
};

// GoogleTest finds this overload by its name and prints the case's name with it instead of the
// object's bytes.
void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

class EfiImageRefusal : public ::testing::TestWithParam<Refusal> {};

// Each case patches a fresh copy of a file that loads, so the refusal can only come from its own
// fault.
TEST_P(EfiImageRefusal, FaultyFile_IsRefusedWithOneLine) {
  std::vector<uint8_t> file = MinimalDriver();
  GetParam().fault(file);
  std::string error;
  EXPECT_EQ(EfiImage::Load(file, &error), nullptr);
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EfiImageRefusal,
    ::testing::Values(
        Refusal{"WrongMachine", [](auto& f) { WriteUint16(f.data(), kCoff, 0x014C); }, "machine"},
        Refusal{"WrongMagic", [](auto& f) { WriteUint16(f.data(), kOpt, kPeMagicPe32); },
                "magic 0x10B is not PE32+"},
        Refusal{"WrongSubsystem", [](auto& f) { WriteUint16(f.data(), kOpt + 68, 10); },
                "subsystem 10"},
        Refusal{"ImportDirectory",
                [](auto& f) {
                  WriteUint32(f.data(), kOpt + 112 + 8 * kPeDirectoryImport, kDataRva);
                  WriteUint32(f.data(), kOpt + 112 + 8 * kPeDirectoryImport + 4, 40);
                },
                "import directory"},
        Refusal{"SectionOutsideImage",
                [](auto& f) { WriteUint32(f.data(), kSectionTable + 40 + 8, kSizeOfImage); },
                "section .data ends at RVA 0x6000, outside the image"},
        Refusal{"SectionOverlapsAnother",
                [](auto& f) { WriteUint32(f.data(), kSectionTable + 40 + 12, kTextRva + 8); },
                "overlaps"},
        Refusal{"TruncatedSectionData", [](auto& f) { f.resize(kRelocFile + 0x100); },
                "truncated file: section .reloc data"},
        Refusal{"TruncatedHeaders", [](auto& f) { f.resize(kSectionTable + 20); },
                "truncated file: section table"},
        Refusal{"RelocationOutsideImage",
                [](auto& f) {
                  WriteUint32(f.data(), kRelocFile, kRelocRva);
                  WriteUint16(f.data(), kRelocFile + 8, (kPeRelocationDir64 << 12) | 0xFFC);
                },
                "relocation at RVA 0x3FFC points outside the image"},
        Refusal{"RelocationOfOtherKind",
                [](auto& f) { WriteUint16(f.data(), kRelocFile + 8, (3 << 12) | kPointerInData); },
                "relocation type 3"},
        Refusal{"RelocationBlockTooLong",
                [](auto& f) { WriteUint32(f.data(), kRelocFile + 4, 16); }, "bad size"},
        // Loaded at the preferred base only, which firmware never promises.
        Refusal{"RelocationsStripped",
                [](auto& f) {
                  WriteUint16(f.data(), kCoff + 18, 0x2022 | kPeFileRelocationsStripped);
                  WriteUint64(f.data(), kOpt + 112 + 8 * kPeDirectoryBaseRelocation, 0);
                },
                "its base relocations were stripped (file header characteristics 0x2023)"},
        Refusal{"EntryPointOutsideCode",
                [](auto& f) { WriteUint32(f.data(), kOpt + 16, kDataRva); }, "entry point"},
        // A section name is file bytes: one with a line break split the line.
        Refusal{"SectionNameWithLineBreak",
                [](auto& f) {
                  f[kSectionTable + 40 + 1] = '\n';
                  WriteUint32(f.data(), kSectionTable + 40 + 12, kTextRva + 8);
                },
                "section \".\\nata\" at RVA 0x1008 overlaps"},
        // Up to 4 GiB was mapped and cleared for the asking.
        Refusal{"SizeOfImageAboveTheBound",
                [](auto& f) { WriteUint32(f.data(), kOpt + 56, 0xFFFFF000); },
                "SizeOfImage 0xFFFFF000 is more than the 0x1000000 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed open is reported in the same way as a bad file: no image, and the reason in the error
// string.
TEST(EfiImageLoad, MissingFile_IsOneLine) {
  std::string error;
  EXPECT_EQ(EfiImage::LoadFile("/nonexistent/hpcpad.efi", &error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
