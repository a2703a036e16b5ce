#include "tools/image/pe_image.h"

#include <cstdio>

#include "include/byte_access.h"
#include "tools/text/hex_text.h"
#include "tools/text/refusal.h"
#include "tools/text/shown_text.h"

namespace {

// MS-DOS stub header.
constexpr uint16_t kDosSignature = 0x5A4D;  // "MZ"
constexpr size_t kDosHeaderSize = 64;
constexpr size_t kDosNewHeaderOffset = 0x3C;  // 32-bit file offset of the PE signature

// PE signature and COFF file header, from the signature.
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr size_t kSignatureSize = 4;
constexpr size_t kCoffMachine = 0;                // 16 bits
constexpr size_t kCoffNumberOfSections = 2;       // 16 bits
constexpr size_t kCoffSizeOfOptionalHeader = 16;  // 16 bits
constexpr size_t kCoffCharacteristics = 18;       // 16 bits
constexpr size_t kCoffHeaderSize = 20;

// PE32+ optional header, from its start.
constexpr size_t kOptMagic = 0;                  // 16 bits
constexpr size_t kOptAddressOfEntryPoint = 16;   // 32 bits
constexpr size_t kOptImageBase = 24;             // 64 bits
constexpr size_t kOptSectionAlignment = 32;      // 32 bits
constexpr size_t kOptSizeOfImage = 56;           // 32 bits
constexpr size_t kOptSizeOfHeaders = 60;         // 32 bits
constexpr size_t kOptSubsystem = 68;             // 16 bits
constexpr size_t kOptNumberOfRvaAndSizes = 108;  // 32 bits
constexpr size_t kOptDataDirectories = 112;      // 8 bytes each
constexpr size_t kDataDirectorySize = 8;

// Section header.
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kSectionNameSize = 8;
constexpr size_t kSectionVirtualSize = 8;
constexpr size_t kSectionVirtualAddress = 12;
constexpr size_t kSectionSizeOfRawData = 16;
constexpr size_t kSectionPointerToRawData = 20;
constexpr size_t kSectionCharacteristics = 36;
// The most sections an image may have: bounds the walk over the table.
constexpr uint16_t kMaxSections = 96;

// Base relocation block: a page RVA and the block's size, then 16-bit
// entries (type in the top 4 bits, offset in the page in the low 12).
constexpr size_t kRelocBlockPageRva = 0;
constexpr size_t kRelocBlockSize = 4;
constexpr size_t kRelocBlockHeaderSize = 8;
constexpr size_t kRelocEntrySize = 2;
constexpr unsigned kRelocTypeShift = 12;
constexpr uint16_t kRelocOffsetMask = 0x0FFF;

bool Truncated(std::string* error, const char* what, uint64_t end, size_t fileSize) {
  return Refuse(error, std::string("truncated file: ") + what + " ends at " + HexText(end) +
                           " but the file has " + HexText(fileSize) + " bytes");
}

// Expects the table to lie within file.
void ReadSectionTable(const std::vector<uint8_t>& file, size_t tableOffset, uint16_t count,
                      PeImage* image) {
  const uint8_t* bytes = file.data();
  for (uint16_t i = 0; i < count; ++i) {
    size_t at = tableOffset + size_t{i} * kSectionHeaderSize;
    PeSection section;
    const char* name = reinterpret_cast<const char*>(bytes + at);
    size_t nameLength = 0;
    while (nameLength < kSectionNameSize && name[nameLength] != '\0') ++nameLength;
    section.name.assign(name, nameLength);
    section.virtualSize = ReadUint32(bytes, at + kSectionVirtualSize);
    section.virtualAddress = ReadUint32(bytes, at + kSectionVirtualAddress);
    section.sizeOfRawData = ReadUint32(bytes, at + kSectionSizeOfRawData);
    section.pointerToRawData = ReadUint32(bytes, at + kSectionPointerToRawData);
    section.characteristics = ReadUint32(bytes, at + kSectionCharacteristics);
    image->sections.push_back(section);
  }
}

// A section as an error line names it: its name is eight bytes of the file,
// which may hold a line break or no name at all, so those are shown quoted.
std::string SectionText(const PeSection& section) {
  return "section " + ShownArgument(section.name);
}

bool CheckSections(const PeImage& image, size_t fileSize, std::string* error) {
  uint64_t previousEnd = image.sizeOfHeaders;
  for (const PeSection& section : image.sections) {
    uint64_t rawEnd = uint64_t{section.pointerToRawData} + section.sizeOfRawData;
    if (section.sizeOfRawData != 0 && rawEnd > fileSize) {
      return Truncated(error, (SectionText(section) + " data").c_str(), rawEnd, fileSize);
    }
    uint64_t loadedEnd = uint64_t{section.virtualAddress} + section.LoadedSize();
    if (loadedEnd > image.sizeOfImage) {
      return Refuse(error, SectionText(section) + " ends at RVA " + HexText(loadedEnd) +
                               ", outside the image's " + HexText(image.sizeOfImage) + " bytes");
    }
    if (section.virtualAddress < previousEnd) {
      return Refuse(error, SectionText(section) + " at RVA " + HexText(section.virtualAddress) +
                               " overlaps the headers or the section before it");
    }
    previousEnd = loadedEnd;
  }
  return true;
}

}  // namespace

bool ParsePeImage(const std::vector<uint8_t>& file, PeImage* image, std::string* error) {
  *image = PeImage{};
  const uint8_t* bytes = file.data();
  size_t fileSize = file.size();
  if (fileSize < kDosHeaderSize) return Truncated(error, "MS-DOS header", kDosHeaderSize, fileSize);
  if (ReadUint16(bytes, 0) != kDosSignature)
    return Refuse(error, "not a PE image: no MZ signature");

  uint64_t peOffset = ReadUint32(bytes, kDosNewHeaderOffset);
  uint64_t coffOffset = peOffset + kSignatureSize;
  uint64_t optOffset = coffOffset + kCoffHeaderSize;
  if (optOffset + sizeof(uint16_t) > fileSize) {
    return Truncated(error, "PE file header", optOffset + sizeof(uint16_t), fileSize);
  }
  if (ReadUint32(bytes, peOffset) != kPeSignature) {
    return Refuse(error, "not a PE image: no PE signature at " + HexText(peOffset));
  }
  image->machine = ReadUint16(bytes, coffOffset + kCoffMachine);
  image->characteristics = ReadUint16(bytes, coffOffset + kCoffCharacteristics);
  uint16_t sectionCount = ReadUint16(bytes, coffOffset + kCoffNumberOfSections);
  uint16_t optSize = ReadUint16(bytes, coffOffset + kCoffSizeOfOptionalHeader);

  image->magic = ReadUint16(bytes, optOffset + kOptMagic);
  if (image->magic != kPeMagicPe32Plus) {
    return Refuse(error, "optional header magic " + HexText(image->magic) + " is not PE32+ (" +
                             HexText(kPeMagicPe32Plus) + ")");
  }
  if (optSize < kOptDataDirectories) {
    return Refuse(error,
                  "optional header of " + HexText(optSize) + " bytes is too short for PE32+");
  }
  if (optOffset + optSize > fileSize) {
    return Truncated(error, "optional header", optOffset + optSize, fileSize);
  }
  image->addressOfEntryPoint = ReadUint32(bytes, optOffset + kOptAddressOfEntryPoint);
  image->imageBase = ReadUint64(bytes, optOffset + kOptImageBase);
  image->sectionAlignment = ReadUint32(bytes, optOffset + kOptSectionAlignment);
  image->sizeOfImage = ReadUint32(bytes, optOffset + kOptSizeOfImage);
  image->sizeOfHeaders = ReadUint32(bytes, optOffset + kOptSizeOfHeaders);
  image->subsystem = ReadUint16(bytes, optOffset + kOptSubsystem);

  uint32_t directoryCount = ReadUint32(bytes, optOffset + kOptNumberOfRvaAndSizes);
  if (directoryCount > kPeDirectoryCount) directoryCount = kPeDirectoryCount;
  if (kOptDataDirectories + directoryCount * kDataDirectorySize > optSize) {
    return Refuse(error, "optional header is too short for its " + std::to_string(directoryCount) +
                             " data directories");
  }
  for (uint32_t i = 0; i < directoryCount; ++i) {
    size_t at = optOffset + kOptDataDirectories + i * kDataDirectorySize;
    image->dataDirectories[i] = {ReadUint32(bytes, at), ReadUint32(bytes, at + 4)};
  }

  if (sectionCount > kMaxSections) {
    return Refuse(error,
                  std::to_string(sectionCount) + " sections are more than an image may have");
  }
  uint64_t tableOffset = optOffset + optSize;
  uint64_t tableEnd = tableOffset + uint64_t{sectionCount} * kSectionHeaderSize;
  if (tableEnd > fileSize) return Truncated(error, "section table", tableEnd, fileSize);
  if (image->sizeOfHeaders < tableEnd || image->sizeOfHeaders > fileSize ||
      image->sizeOfHeaders > image->sizeOfImage) {
    return Refuse(error, "SizeOfHeaders " + HexText(image->sizeOfHeaders) +
                             " does not cover the headers or exceeds the file or the image");
  }
  ReadSectionTable(file, tableOffset, sectionCount, image);
  return CheckSections(*image, fileSize, error);
}

const PeSection* SectionOfRange(const PeImage& image, uint64_t rva, uint64_t size) {
  for (const PeSection& section : image.sections) {
    if (rva >= section.virtualAddress &&
        rva + size <= uint64_t{section.virtualAddress} + section.LoadedSize()) {
      return &section;
    }
  }
  return nullptr;
}

bool ReadBaseRelocations(const std::vector<uint8_t>& file, const PeImage& image,
                         std::vector<PeBaseRelocation>* relocations, std::string* error) {
  relocations->clear();
  const PeDataDirectory& directory = image.dataDirectories[kPeDirectoryBaseRelocation];
  if (directory.size == 0) return true;
  const PeSection* section = SectionOfRange(image, directory.virtualAddress, directory.size);
  uint64_t inSection = section ? directory.virtualAddress - section->virtualAddress : 0;
  if (section == nullptr || inSection + directory.size > section->CopiedSize()) {
    return Refuse(error, "base relocation directory at RVA " + HexText(directory.virtualAddress) +
                             " does not lie within a section's file data");
  }
  const uint8_t* start = file.data() + section->pointerToRawData + inSection;
  // Every block is at least its header long, so the walk ends within the
  // directory's size.
  size_t at = 0;
  while (at < directory.size) {
    if (directory.size - at < kRelocBlockHeaderSize) {
      return Refuse(error, "base relocation block at offset " + HexText(at) + " is cut short");
    }
    uint32_t pageRva = ReadUint32(start, at + kRelocBlockPageRva);
    uint32_t blockSize = ReadUint32(start, at + kRelocBlockSize);
    if (blockSize < kRelocBlockHeaderSize || blockSize > directory.size - at ||
        (blockSize - kRelocBlockHeaderSize) % kRelocEntrySize != 0) {
      return Refuse(error, "base relocation block at offset " + HexText(at) + " has a bad size " +
                               HexText(blockSize));
    }
    for (size_t entry = at + kRelocBlockHeaderSize; entry < at + blockSize;
         entry += kRelocEntrySize) {
      uint16_t value = ReadUint16(start, entry);
      relocations->push_back({uint64_t{pageRva} + (value & kRelocOffsetMask),
                              static_cast<uint8_t>(value >> kRelocTypeShift)});
    }
    at += blockSize;
  }
  return true;
}
