// Shared set-up for the fuzz targets: a fresh simulated platform per input and
// a check that the driver released everything it was not meant to keep.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "firmware/firmware_tables.h"
#include "sim/firmware.h"
#include "sim/session.h"

// Starts an input on freshly loaded driver state with the firmware tables
// recorded, as the entry point would leave them.
inline void StartFuzzInput() {
  ResetSimulation();
  RecordSystemTable(Firmware().SystemTable());
}

// Aborts (a finding) when any pool buffer is still live or a free was bad.
inline void RequireNoLeaks(const char* what) {
  const SimPool& pool = Firmware().Pool();
  if (!pool.Live().empty() || !pool.BadFrees().empty()) {
    std::fprintf(stderr, "%s: %zu live buffers, %zu bad frees\n", what, pool.Live().size(),
                 pool.BadFrees().size());
    std::abort();
  }
}
