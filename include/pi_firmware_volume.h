// PI firmware volume layout: the volume header with its block map, written
// from the published PI layouts. Files follow the header, each 8-byte aligned
// from the start of the volume; space no file takes holds the erased value.
#pragma once

#include <stddef.h>

#include "include/uefi_base.h"

// One run of equally sized blocks; the map ends with an entry of zeros.
struct EFI_FV_BLOCK_MAP_ENTRY {
  UINT32 NumBlocks;  // offset 0, 32 bits
  UINT32 Length;     // offset 4, 32 bits: bytes in each block
};
static_assert(sizeof(EFI_FV_BLOCK_MAP_ENTRY) == 8, "EFI_FV_BLOCK_MAP_ENTRY is 8 bytes");

// Volume header, 56 bytes before its block map.
struct EFI_FIRMWARE_VOLUME_HEADER {
  UINT8 ZeroVector[16];     // offset 0: zeros
  EFI_GUID FileSystemGuid;  // offset 16, 16 bytes: the format of the files
  UINT64 FvLength;          // offset 32, 64 bits: the whole volume, header included
  UINT32 Signature;         // offset 40, 32 bits: EFI_FVH_SIGNATURE
  UINT32 Attributes;        // offset 44, 32 bits: EFI_FVB2_* bits
  UINT16 HeaderLength;      // offset 48, 16 bits: with the block map and its terminator
  UINT16 Checksum;          // offset 50, 16 bits: the header's 16-bit words sum to 0
  UINT16 ExtHeaderOffset;   // offset 52, 16 bits: 0 when there is no extended header
  UINT8 Reserved[1];        // offset 54
  UINT8 Revision;           // offset 55, 8 bits: EFI_FVH_REVISION
};
static_assert(sizeof(EFI_FIRMWARE_VOLUME_HEADER) == 56, "EFI_FIRMWARE_VOLUME_HEADER is 56 bytes");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, FileSystemGuid) == 16, "file system at 16");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, FvLength) == 32, "length at 32");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, Signature) == 40, "signature at 40");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, Attributes) == 44, "attributes at 44");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, HeaderLength) == 48, "header length at 48");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, Checksum) == 50, "checksum at 50");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, ExtHeaderOffset) == 52, "extension at 52");
static_assert(offsetof(EFI_FIRMWARE_VOLUME_HEADER, Revision) == 55, "revision at 55");

inline constexpr UINT32 EFI_FVH_SIGNATURE = 0x4856465F;  // "_FVH"
inline constexpr UINT8 EFI_FVH_REVISION = 0x02;

// The file system of volumes whose files carry EFI_FFS_FILE_HEADER.
inline constexpr EFI_GUID EFI_FIRMWARE_FILE_SYSTEM2_GUID = {
    0x8C8CE578, 0x8A3D, 0x4F1C, {0x99, 0x35, 0x89, 0x61, 0x85, 0xC3, 0x2D, 0xD3}};

inline constexpr UINT32 kFvFileAlignment = 8;

// Volume attributes.
inline constexpr UINT32 EFI_FVB2_READ_ENABLED_CAP = 0x00000002;
inline constexpr UINT32 EFI_FVB2_READ_STATUS = 0x00000004;
inline constexpr UINT32 EFI_FVB2_MEMORY_MAPPED = 0x00000400;
// Set: erased bytes read as 0xFF and file state bits are stored inverted.
inline constexpr UINT32 EFI_FVB2_ERASE_POLARITY = 0x00000800;
// The alignment the volume's base needs, as a power of two in bits 16-20.
inline constexpr UINT32 EFI_FVB2_ALIGNMENT_8 = 0x00030000;
