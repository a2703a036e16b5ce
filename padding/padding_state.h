// The padding folder's static data in one record with load-time initial values.
#pragma once

#include "include/uefi_base.h"

struct PaddingState {
  UINT8 Unused;  // filled in as the folder's data is built
};

extern PaddingState gPadding;

// Restores the folder's data to its load-time values.
void RestorePaddingLoadState();
