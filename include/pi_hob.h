// PI hand-off block (HOB) list layout.
#pragma once

#include "include/uefi_base.h"

struct EFI_HOB_GENERIC_HEADER {
  UINT16 HobType;
  UINT16 HobLength;  // whole HOB, header included
  UINT32 Reserved;
};
static_assert(sizeof(EFI_HOB_GENERIC_HEADER) == 8, "HOB header is 8 bytes");

// Byte offsets inside a HOB, counted from the first byte of its header.
inline constexpr UINTN kHobTypeOffset = 0;
inline constexpr UINTN kHobLengthOffset = 2;
inline constexpr UINTN kGuidHobNameOffset = 8;
inline constexpr UINTN kGuidHobDataOffset = 24;

inline constexpr UINT16 EFI_HOB_TYPE_GUID_EXTENSION = 0x0004;
inline constexpr UINT16 EFI_HOB_TYPE_END_OF_HOB_LIST = 0xFFFF;

inline constexpr EFI_GUID EFI_HOB_LIST_GUID = {
    0x7739F24C, 0x93D7, 0x11D4, {0x9A, 0x3A, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
