// A reader for PE32+ image files: the headers, the data directories, the
// section table and the base relocations, read by byte offset from the file's
// bytes. It checks the file's structure only (signatures, lengths, that every
// section lies inside the file and the image); what kind of image is
// acceptable is the caller's decision.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint16_t kPeMachineX64 = 0x8664;
inline constexpr uint16_t kPeMagicPe32 = 0x10B;
inline constexpr uint16_t kPeMagicPe32Plus = 0x20B;
inline constexpr uint16_t kPeSubsystemEfiBootServiceDriver = 11;
// The file header's characteristic a linker sets for an image it linked to
// run at its preferred base only, without the base relocations to move it.
inline constexpr uint16_t kPeFileRelocationsStripped = 0x0001;

inline constexpr int kPeDirectoryImport = 1;
inline constexpr int kPeDirectoryBaseRelocation = 5;
inline constexpr int kPeDirectoryDelayImport = 13;
inline constexpr int kPeDirectoryCount = 16;

inline constexpr uint32_t kPeSectionExecute = 0x20000000;
inline constexpr uint32_t kPeSectionRead = 0x40000000;
inline constexpr uint32_t kPeSectionWrite = 0x80000000;

inline constexpr uint8_t kPeRelocationAbsolute = 0;  // padding, no change
inline constexpr uint8_t kPeRelocationDir64 = 10;    // a 64-bit address

struct PeDataDirectory {
  uint32_t virtualAddress = 0;
  uint32_t size = 0;
  bool Empty() const { return virtualAddress == 0 && size == 0; }
};

struct PeSection {
  std::string name;
  uint32_t virtualSize = 0;
  uint32_t virtualAddress = 0;
  uint32_t sizeOfRawData = 0;
  uint32_t pointerToRawData = 0;
  uint32_t characteristics = 0;
  // Bytes the section takes in the loaded image: its virtual size, or its raw
  // size when the virtual size is not given.
  uint32_t LoadedSize() const { return virtualSize != 0 ? virtualSize : sizeOfRawData; }
  // Bytes copied from the file: the rest of LoadedSize() is zero-filled.
  uint32_t CopiedSize() const {
    return sizeOfRawData < LoadedSize() ? sizeOfRawData : LoadedSize();
  }
};

struct PeImage {
  uint16_t machine = 0;
  uint16_t characteristics = 0;  // the file header's
  uint16_t magic = 0;
  uint16_t subsystem = 0;
  uint32_t addressOfEntryPoint = 0;
  uint64_t imageBase = 0;
  uint32_t sectionAlignment = 0;
  uint32_t sizeOfImage = 0;
  uint32_t sizeOfHeaders = 0;
  std::array<PeDataDirectory, kPeDirectoryCount> dataDirectories{};  // absent ones empty
  std::vector<PeSection> sections;
};

struct PeBaseRelocation {
  uint64_t rva = 0;  // of the location to fix (page RVA + offset, without wrapping)
  uint8_t type = 0;
};

// Parses file as a PE32+ image. Returns false with one line in error when the
// file is truncated, a signature or the optional header magic is wrong, or a
// section lies outside the file or outside SizeOfImage (or overlaps the
// headers or another section).
bool ParsePeImage(const std::vector<uint8_t>& file, PeImage* image, std::string* error);

// The section whose loaded bytes hold [rva, rva + size), or null.
const PeSection* SectionOfRange(const PeImage& image, uint64_t rva, uint64_t size);

// Reads every entry of the base relocation directory, ABSOLUTE padding
// included, in file order. Returns false with one line in error when the
// directory or a block does not lie within a section's file data, or a block
// size is malformed. An empty directory gives no entries.
bool ReadBaseRelocations(const std::vector<uint8_t>& file, const PeImage& image,
                         std::vector<PeBaseRelocation>* relocations, std::string* error);
