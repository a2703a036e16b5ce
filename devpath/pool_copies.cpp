/*
 * Both functions allocate before anything else, so a failed allocation returns null with the
 * source unread and the old buffer not yet freed.
 */
#include "devpath/pool_copies.h"

#include "firmware/memory.h"

VOID* DuplicateToPool(UINTN size, const VOID* source) {
  VOID* copy = AllocateBuffer(size);
  if (copy != nullptr && size != 0) CopyBytes(copy, source, size);
  return copy;
}

VOID* ResizePool(UINTN oldSize, UINTN newSize, VOID* oldBuffer) {
  VOID* grown = AllocateBuffer(newSize);
  if (grown == nullptr) return nullptr;
  ZeroBytes(grown, newSize);
  if (oldBuffer != nullptr) {
    CopyBytes(grown, oldBuffer, oldSize < newSize ? oldSize : newSize);
    FreeBuffer(oldBuffer);
  }
  return grown;
}
