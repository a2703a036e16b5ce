// Base UEFI types, written from the published layouts.
//
// The driver core includes nothing but the compiler's own freestanding headers,
// so every UEFI type it needs is defined here.
#pragma once

#include <stddef.h>
#include <stdint.h>

using UINT8 = uint8_t;
using UINT16 = uint16_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using INT8 = int8_t;
using INT16 = int16_t;
using INT32 = int32_t;
using INT64 = int64_t;
using UINTN = uint64_t;
using INTN = int64_t;
using BOOLEAN = uint8_t;
using CHAR8 = char;
using CHAR16 = char16_t;
using VOID = void;

static_assert(sizeof(void*) == 8, "the driver is built for x86-64 only");
static_assert(sizeof(CHAR16) == 2, "UEFI text is 16-bit");

// Every function that firmware calls, or that calls firmware, uses the
// Microsoft x64 calling convention. On the host the attribute makes the
// simulator exercise the same convention as real firmware.
#define EFIAPI __attribute__((ms_abi))

using EFI_STATUS = UINTN;
using EFI_HANDLE = VOID*;
using EFI_EVENT = VOID*;

struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16, "EFI_GUID is 16 bytes");

// Compares two GUIDs byte by byte; neither needs to be aligned.
inline bool GuidsEqual(const void* a, const void* b) {
  const UINT8* x = static_cast<const UINT8*>(a);
  const UINT8* y = static_cast<const UINT8*>(b);
  for (UINTN i = 0; i < sizeof(EFI_GUID); ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

// EFI_MEMORY_TYPE values the driver passes to the pool allocator.
enum EFI_MEMORY_TYPE : UINT32 {
  EfiReservedMemoryType = 0,
  EfiLoaderCode = 1,
  EfiLoaderData = 2,
  EfiBootServicesCode = 3,
  EfiBootServicesData = 4,
};

enum EFI_INTERFACE_TYPE : UINT32 {
  EFI_NATIVE_INTERFACE = 0,
};
