#include "padding/padding_cache.h"

#include "include/efi_status.h"
#include "padding/padding_state.h"

// NextCacheSlot is 8 bits wide, so every value it takes names a row.
static_assert(kPaddingCacheRows > 0xFF, "every NextCacheSlot value must name a row");

const PaddingCacheEntry* FindPaddingCacheRow(HpcAddressKey key) {
  // Key 0 marks an empty row, so it must never match: a request whose key is
  // 0 is computed every time.
  if (key == 0) return nullptr;
  for (const PaddingCacheEntry& row : gPadding.PaddingCache) {
    if (row.Key == key) return &row;
  }
  return nullptr;
}

void StorePaddingCacheRow(const EFI_DEVICE_PATH_PROTOCOL* devicePath, HpcAddressKey key,
                          const PaddingValues& values) {
  PaddingCacheEntry& row = gPadding.PaddingCache[gPadding.NextCacheSlot];
  row.DevicePath = devicePath;
  row.Key = key;
  row.BusCount = values.BusCount;
  row.MemSizeMb = values.MemSizeMb;
  row.MemAlignBits = values.MemAlignBits;
  row.PmemSizeMb = values.PmemSizeMb;
  row.PmemAlignBits = values.PmemAlignBits;
  row.IoSizeKb = values.IoSizeKb;
  // The slot is 8 bits: incrementing it wraps from 255 to 0.
  ++gPadding.NextCacheSlot;
}

EFI_STATUS LookupPaddingCache(HpcAddressKey key, UINT8& busCount, UINT16& memSizeMb,
                              UINT16& pmemSizeMb, UINT8& ioSizeKb) {
  const PaddingCacheEntry* row = FindPaddingCacheRow(key);
  if (row != nullptr) {
    busCount = row->BusCount;
    memSizeMb = row->MemSizeMb;
    pmemSizeMb = row->PmemSizeMb;
    ioSizeKb = row->IoSizeKb;
  }
  return EFI_SUCCESS;
}
