// PI firmware file (FFS) layout: the file header, the section header and the
// values of their fields, written from the published PI layouts. A firmware
// file is its header followed by sections, each starting 4-byte aligned from
// the start of the file.
#pragma once

#include <stddef.h>

#include "include/uefi_base.h"

// File header, 24 bytes.
struct EFI_FFS_FILE_HEADER {
  EFI_GUID Name;         // offset 0, 16 bytes: the file name firmware finds it by
  UINT8 HeaderChecksum;  // offset 16, 8 bits: IntegrityCheck.Checksum.Header
  UINT8 FileChecksum;    // offset 17, 8 bits: IntegrityCheck.Checksum.File
  UINT8 Type;            // offset 18, 8 bits: EFI_FV_FILETYPE_*
  UINT8 Attributes;      // offset 19, 8 bits: FFS_ATTRIB_*
  UINT8 Size[3];         // offset 20, 24 bits: the whole file, header included
  UINT8 State;           // offset 23, 8 bits: EFI_FILE_* bits
};
static_assert(sizeof(EFI_FFS_FILE_HEADER) == 24, "EFI_FFS_FILE_HEADER is 24 bytes");
static_assert(offsetof(EFI_FFS_FILE_HEADER, HeaderChecksum) == 16, "header checksum at 16");
static_assert(offsetof(EFI_FFS_FILE_HEADER, FileChecksum) == 17, "file checksum at 17");
static_assert(offsetof(EFI_FFS_FILE_HEADER, Type) == 18, "file type at 18");
static_assert(offsetof(EFI_FFS_FILE_HEADER, Attributes) == 19, "attributes at 19");
static_assert(offsetof(EFI_FFS_FILE_HEADER, Size) == 20, "size at 20");
static_assert(offsetof(EFI_FFS_FILE_HEADER, State) == 23, "state at 23");

// The largest file (and section) a 24-bit size can give.
inline constexpr UINT32 kFfsMaxSize24 = 0xFFFFFF;

inline constexpr UINT8 EFI_FV_FILETYPE_DRIVER = 0x07;

// File attributes.
inline constexpr UINT8 FFS_ATTRIB_LARGE_FILE = 0x01;
inline constexpr UINT8 FFS_ATTRIB_FIXED = 0x04;
inline constexpr UINT8 FFS_ATTRIB_DATA_ALIGNMENT = 0x38;
// Set: FileChecksum makes the file's data (all bytes after the header) sum to
// 0. Clear: FileChecksum is FFS_FIXED_CHECKSUM.
inline constexpr UINT8 FFS_ATTRIB_CHECKSUM = 0x40;
inline constexpr UINT8 FFS_FIXED_CHECKSUM = 0xAA;

// File state bits, as set in a volume of erase polarity 0; a volume of erase
// polarity 1 stores them inverted. A writer sets them in this order as the
// file takes shape, so a complete file has the first three set.
inline constexpr UINT8 EFI_FILE_HEADER_CONSTRUCTION = 0x01;
inline constexpr UINT8 EFI_FILE_HEADER_VALID = 0x02;
inline constexpr UINT8 EFI_FILE_DATA_VALID = 0x04;
inline constexpr UINT8 EFI_FILE_MARKED_FOR_UPDATE = 0x08;
inline constexpr UINT8 EFI_FILE_DELETED = 0x10;
inline constexpr UINT8 EFI_FILE_HEADER_INVALID = 0x20;

// Section header, 4 bytes; the section's data follows it.
struct EFI_COMMON_SECTION_HEADER {
  UINT8 Size[3];  // offset 0, 24 bits: the whole section, header included
  UINT8 Type;     // offset 3, 8 bits: EFI_SECTION_*
};
static_assert(sizeof(EFI_COMMON_SECTION_HEADER) == 4, "EFI_COMMON_SECTION_HEADER is 4 bytes");
static_assert(offsetof(EFI_COMMON_SECTION_HEADER, Type) == 3, "section type at 3");

inline constexpr UINT32 kFfsSectionAlignment = 4;

inline constexpr UINT8 EFI_SECTION_PE32 = 0x10;
inline constexpr UINT8 EFI_SECTION_DXE_DEPEX = 0x13;
// Data: a 16-bit build number, then null-terminated 16-bit text.
inline constexpr UINT8 EFI_SECTION_VERSION = 0x14;
// Data: null-terminated 16-bit text, the file's name for people.
inline constexpr UINT8 EFI_SECTION_USER_INTERFACE = 0x15;
