// The padding folder's static data in one record with load-time initial values.
#pragma once

#include "include/uefi_base.h"
#include "padding/padding_cache.h"

struct PaddingState {
  // Every answer worked out so far, keyed by controller; all rows empty at load.
  PaddingCacheEntry PaddingCache[kPaddingCacheRows];
  // The row the next new answer takes. Eight bits wide on purpose: it wraps
  // after row 255, so rows 256 and up stay empty although lookups scan them.
  UINT8 NextCacheSlot;
};

extern PaddingState gPadding;

// Restores the folder's data to its load-time values.
void RestorePaddingLoadState();
