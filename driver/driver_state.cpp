#include "driver/driver_state.h"

namespace {
constexpr DriverState kDriverAtLoad = {};
}  // namespace

DriverState gDriver = kDriverAtLoad;

void RestoreDriverLoadState() { gDriver = kDriverAtLoad; }
