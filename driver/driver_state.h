// The driver folder's static data in one record with load-time initial values.
#pragma once

#include "include/uefi_base.h"

struct DriverState {
  UINT8 Unused;  // filled in as the folder's data is built
};

extern DriverState gDriver;

// Restores the folder's data to its load-time values.
void RestoreDriverLoadState();
