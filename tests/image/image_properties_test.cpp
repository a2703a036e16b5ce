// What the built driver image must be to load into firmware: its headers, its
// relocations, what it links and what it does not, and its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "include/byte_access.h"
#include "tests/image/built_image.h"
#include "tools/files/file_input.h"
#include "tools/image/pe_image.h"

namespace {

constexpr uint64_t kImageSizeLimit = 24 * 1024;

std::string SiblingPath(const std::string& name) {
  std::string path = HPCPAD_IMAGE_PATH;
  return path.substr(0, path.find_last_of('/') + 1) + name;
}

struct BuiltImage {
  std::vector<uint8_t> file;
  PeImage headers;
  std::vector<PeBaseRelocation> relocations;
};

// Reads and parses an image the efi build made; fails the test otherwise.
void ReadBuiltImage(const std::string& path, BuiltImage* image) {
  std::string error;
  ASSERT_TRUE(ReadInputFile(path, kMaxInputBytes, &image->file, &error))
      << path << ": " << error << " (build the efi preset first)";
  ASSERT_TRUE(ParsePeImage(image->file, &image->headers, &error)) << path << ": " << error;
  ASSERT_TRUE(ReadBaseRelocations(image->file, image->headers, &image->relocations, &error))
      << path << ": " << error;
}

class ImageProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_BUILT_IMAGE();
    ReadBuiltImage(HPCPAD_IMAGE_PATH, &image_);
  }
  BuiltImage image_;
};

TEST_F(ImageProperties, Headers_AreAnX64BootServiceDriverWithoutImports) {
  EXPECT_EQ(image_.headers.magic, kPeMagicPe32Plus);
  EXPECT_EQ(image_.headers.machine, kPeMachineX64);
  EXPECT_EQ(image_.headers.subsystem, kPeSubsystemEfiBootServiceDriver);
  EXPECT_TRUE(image_.headers.dataDirectories[kPeDirectoryImport].Empty());
  EXPECT_TRUE(image_.headers.dataDirectories[kPeDirectoryDelayImport].Empty());
}

TEST_F(ImageProperties, Size_StaysWithinTheFlashBudget) {
  EXPECT_LE(image_.file.size(), kImageSizeLimit)
      << "hpcpad.efi is " << image_.file.size() << " bytes; see the Image section of README.md";
}

// The image holds no absolute address: its constant tables name formatters
// and hold their texts instead of pointing at them, and the rest of the code
// addresses relative to itself. So it needs no base relocation and has no
// block for them; it must still not be marked as fixed at its base
// (IMAGE_FILE_RELOCS_STRIPPED), so that a loader may place it anywhere. The
// comparison with the image linked at another base below is what shows that
// nothing moves with the base.
TEST_F(ImageProperties, Relocations_NoneAreNeededAndTheImageMayBePlacedAnywhere) {
  constexpr uint32_t kPeHeaderPointer = 0x3C;
  constexpr uint32_t kFileCharacteristics = 4 + 18;  // past "PE\0\0", in the file header
  constexpr uint16_t kRelocationsStripped = 0x0001;
  EXPECT_TRUE(image_.headers.dataDirectories[kPeDirectoryBaseRelocation].Empty());
  EXPECT_TRUE(image_.relocations.empty());
  const uint32_t peHeader = ReadUint32(image_.file.data(), kPeHeaderPointer);
  EXPECT_EQ(ReadUint16(image_.file.data(), peHeader + kFileCharacteristics) & kRelocationsStripped,
            0);
}

TEST_F(ImageProperties, Relocations_AreAll64BitAddressesIntoTheImage) {
  for (const PeBaseRelocation& relocation : image_.relocations) {
    if (relocation.type == kPeRelocationAbsolute) continue;
    ASSERT_EQ(relocation.type, kPeRelocationDir64) << "at RVA " << relocation.rva;
    const PeSection* section = SectionOfRange(image_.headers, relocation.rva, 8);
    ASSERT_NE(section, nullptr) << "relocation at RVA " << relocation.rva;
    ASSERT_LE(relocation.rva + 8 - section->virtualAddress, section->CopiedSize());
    uint64_t target = ReadUint64(
        image_.file.data(), section->pointerToRawData + (relocation.rva - section->virtualAddress));
    EXPECT_GE(target, image_.headers.imageBase) << "relocation at RVA " << relocation.rva;
    EXPECT_LE(target - image_.headers.imageBase, image_.headers.sizeOfImage)
        << "relocation at RVA " << relocation.rva;
  }
}

// The same objects linked at another base differ exactly where an absolute
// address was written, by the difference of the bases; a byte that differs
// outside every relocation is a pointer that a firmware loader would leave
// pointing at the wrong place.
TEST_F(ImageProperties, Relocations_CoverEveryAbsoluteAddress) {
  BuiltImage rebased;
  ASSERT_NO_FATAL_FAILURE(ReadBuiltImage(SiblingPath("hpcpad-rebased.efi"), &rebased));
  ASSERT_NE(rebased.headers.imageBase, image_.headers.imageBase);
  ASSERT_EQ(rebased.headers.sections.size(), image_.headers.sections.size());
  uint64_t delta = rebased.headers.imageBase - image_.headers.imageBase;

  std::set<uint64_t> covered;  // RVAs of bytes a relocation fixes
  for (const PeBaseRelocation& relocation : image_.relocations) {
    if (relocation.type != kPeRelocationDir64) continue;
    for (uint64_t i = 0; i < 8; ++i) covered.insert(relocation.rva + i);
  }
  for (size_t s = 0; s < image_.headers.sections.size(); ++s) {
    const PeSection& ours = image_.headers.sections[s];
    const PeSection& theirs = rebased.headers.sections[s];
    ASSERT_EQ(ours.name, theirs.name);
    ASSERT_EQ(ours.virtualAddress, theirs.virtualAddress);
    ASSERT_EQ(ours.CopiedSize(), theirs.CopiedSize());
    for (uint32_t i = 0; i < ours.CopiedSize(); ++i) {
      if (image_.file[ours.pointerToRawData + i] == rebased.file[theirs.pointerToRawData + i]) {
        continue;
      }
      EXPECT_TRUE(covered.count(uint64_t{ours.virtualAddress} + i))
          << "section " << ours.name << " byte at RVA 0x" << std::hex << ours.virtualAddress + i
          << " moves with the base but no relocation fixes it";
    }
  }
  for (const PeBaseRelocation& relocation : image_.relocations) {
    if (relocation.type != kPeRelocationDir64) continue;
    const PeSection* ours = SectionOfRange(image_.headers, relocation.rva, 8);
    const PeSection* theirs = SectionOfRange(rebased.headers, relocation.rva, 8);
    ASSERT_TRUE(ours != nullptr && theirs != nullptr);
    uint64_t inSection = relocation.rva - ours->virtualAddress;
    EXPECT_EQ(ReadUint64(rebased.file.data(), theirs->pointerToRawData + inSection) -
                  ReadUint64(image_.file.data(), ours->pointerToRawData + inSection),
              delta)
        << "relocation at RVA 0x" << std::hex << relocation.rva << " fixes no address";
  }
}

// The link map lists every input section and symbol that went into the image.
class ImageLinkMap : public ::testing::Test {
 protected:
  struct Line {
    std::string text;
    std::string inputSection;  // the "object:(section)" this line belongs to
  };

  void SetUp() override {
    SKIP_WITHOUT_BUILT_IMAGE();
    std::ifstream in(SiblingPath("hpcpad.map"));
    ASSERT_TRUE(in) << "no link map next to " << HPCPAD_IMAGE_PATH;
    std::string text;
    std::string inputSection;
    while (std::getline(in, text)) {
      if (text.find(".obj:(") != std::string::npos) inputSection = text;
      lines_.push_back({text, inputSection});
    }
    ASSERT_FALSE(lines_.empty());
  }

  // The last whitespace-separated word of a line: the symbol of a symbol line.
  static std::string LastWord(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    std::string last;
    while (words >> word) last = word;
    return last;
  }

  std::vector<Line> lines_;
};

TEST_F(ImageLinkMap, StackProbes_AreNeverLinked) {
  for (const Line& line : lines_) {
    EXPECT_EQ(line.text.find("chkstk"), std::string::npos) << line.text;
  }
}

TEST_F(ImageLinkMap, StaticConstructors_AreNeverLinked) {
  for (const Line& line : lines_) {
    for (const char* section : {"(.CRT$XC", "(.ctors", "(.init_array"}) {
      EXPECT_EQ(line.text.find(section), std::string::npos) << line.text;
    }
  }
}

// The compiler turns the print engine's blank and zero fills into memset
// calls, so the image always holds at least one such routine, and every one
// it holds must be the core's own. The image is linked with link-time
// optimisation, so the core's objects reach the map as the one object the
// link compiled from them; a routine from anywhere else (a library) would
// name its own.
TEST_F(ImageLinkMap, CompilerMemoryCalls_ResolveToTheCoresRoutines) {
  int found = 0;
  for (const Line& line : lines_) {
    std::string symbol = LastWord(line.text);
    if (symbol != "memcpy" && symbol != "memmove" && symbol != "memset") continue;
    ++found;
    EXPECT_NE(line.inputSection.find("hpcpad.efi.lto.obj:("), std::string::npos)
        << symbol << " comes from " << line.inputSection;
  }
  EXPECT_GT(found, 0) << "the link map names no memcpy, memmove or memset";
}

}  // namespace
