// A minimal PI firmware volume holding one firmware file, for tools that read
// whole firmware images: the FFS2 file system, erase polarity 1 (free space
// is 0xFF and the file's state bits are stored inverted), one run of 4 KiB
// blocks in the block map and its terminator, no extended header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kFvBlockSize = 0x1000;

// Lays file (a complete firmware file in its stand-alone form) right after
// the header, which is 8-byte aligned, and fills the volume up to the next
// whole block with the erased value. The header checksum makes the header's
// 16-bit words sum to 0. Returns false with one line in error when file is
// shorter than a file header.
bool BuildFirmwareVolume(const std::vector<uint8_t>& file, std::vector<uint8_t>* volume,
                         std::string* error);
