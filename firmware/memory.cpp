/*
 * Supplies pool allocation through the recorded boot services, and byte copies and clears that
 * work in 8-byte words where they can.
 */
#include "firmware/memory.h"

#include "firmware/firmware_tables.h"
#include "include/efi_status.h"

namespace {
constexpr UINTN kWordBytes = 8;
}  // namespace

VOID* AllocateBuffer(UINTN size) {
  VOID* buffer = nullptr;
  EFI_STATUS status = gFirmware.BootServices->AllocatePool(EfiBootServicesData, size, &buffer);
  return EFI_ERROR(status) ? nullptr : buffer;
}

void FreeBuffer(VOID* buffer) { gFirmware.BootServices->FreePool(buffer); }

VOID* CopyBytes(VOID* destination, const VOID* source, UINTN count) {
  UINT8* to = static_cast<UINT8*>(destination);
  const UINT8* from = static_cast<const UINT8*>(source);
  // Copying 16 bytes from address 100 to 104 must run backward, since a forward pass would
  // overwrite bytes 104 onward before reading them. With the destination below the source, each
  // word is loaded before its store, so overlap does no harm.
  bool forward = to < from || to >= from + count;
  if (forward) {
    for (; count >= kWordBytes; count -= kWordBytes, to += kWordBytes, from += kWordBytes) {
      UINT64 word;
      __builtin_memcpy(&word, from, kWordBytes);  // one unaligned 8-byte load
      __builtin_memcpy(to, &word, kWordBytes);
    }
    for (; count != 0; --count) *to++ = *from++;
  } else {
    while (count != 0) {
      --count;
      to[count] = from[count];
    }
  }
  return destination;
}

VOID* ZeroBytes(VOID* buffer, UINTN count) {
  UINT8* to = static_cast<UINT8*>(buffer);
  const UINT64 zero = 0;
  for (; count >= kWordBytes; count -= kWordBytes, to += kWordBytes) {
    __builtin_memcpy(to, &zero, kWordBytes);
  }
  // For 22 bytes the word loop runs twice and this loop clears the last 6.
  for (; count != 0; --count) *to++ = 0;
  return buffer;
}
