// PENDING: placeholder definitions so that every folder links while its owner builds
// the real ones; each owner deletes its part, and this file goes when empty.
#include "include/efi_status.h"
#include "padding/padding_cache.h"

const PaddingCacheEntry* FindPaddingCacheRow(HpcAddressKey) { return nullptr; }
void StorePaddingCacheRow(const EFI_DEVICE_PATH_PROTOCOL*, HpcAddressKey, const PaddingValues&) {}
EFI_STATUS LookupPaddingCache(HpcAddressKey, UINT8&, UINT16&, UINT16&, UINT8&) {
  return EFI_SUCCESS;
}
