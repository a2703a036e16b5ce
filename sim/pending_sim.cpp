// PENDING: placeholder definitions so that every folder links while its owner builds
// the real ones; each owner deletes its part, and this file goes when empty.
#include "sim/boot.h"

BootReport BootPlatform(const PlatformSpec&, const BootOptions&) {
  BootReport report;
  report.error = "the simulated boot is not built yet";
  return report;
}
