// The cache of padding answers, keyed by HpcAddressKey.
#pragma once

#include "include/efi_device_path.h"
#include "include/hpc_types.h"

struct PaddingCacheEntry {
  const EFI_DEVICE_PATH_PROTOCOL*
      DevicePath;     // the request's path, not a copy; never used by lookups
  HpcAddressKey Key;  // 0 marks an empty row
  UINT8 BusCount;
  UINT16 MemSizeMb;
  UINT8 MemAlignBits;
  UINT16 PmemSizeMb;
  UINT8 PmemAlignBits;
  UINT8 IoSizeKb;
};

inline constexpr UINTN kPaddingCacheRows = 384;

// The first row (scanning all rows in order) whose Key is non-zero and equal
// to key, or null.
const PaddingCacheEntry* FindPaddingCacheRow(HpcAddressKey key);

// Writes the answer into row NextCacheSlot and advances the 8-bit slot, so
// only rows 0 to 255 ever hold answers. Does not look for the key first.
void StorePaddingCacheRow(const EFI_DEVICE_PATH_PROTOCOL* devicePath, HpcAddressKey key,
                          const PaddingValues& values);

// Copies the four divided quantities of the first row holding key, and leaves
// them untouched when none does. Always EFI_SUCCESS: callers that must know
// set busCount to 0 first and test it afterwards.
EFI_STATUS LookupPaddingCache(HpcAddressKey key, UINT8& busCount, UINT16& memSizeMb,
                              UINT16& pmemSizeMb, UINT8& ioSizeKb);
