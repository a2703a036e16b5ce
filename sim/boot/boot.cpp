#include "sim/boot/boot.h"

#include "driver/driver_entry.h"
#include "include/pci_registers.h"
#include "include/platform_layouts.h"
#include "sim/boot/enumerator.h"
#include "sim/boot/resource_allocator.h"
#include "sim/boot/session.h"
#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/pci_tree.h"
#include "sim/platform/platform_firmware.h"

namespace {
// The image handle the entry point receives; the driver does not use it.
uint64_t gImageHandleToken = 0;
}  // namespace

BootReport BootPlatform(const PlatformSpec& platform, const BootOptions& options) {
  BootReport report;
  ResetSimulation();
  // A large platform makes millions of reads; keep the count, not the log.
  Hardware().SetAccessLogging(false);
  ApplyPlatformFirmware(platform);
  LayPciTree(platform);
  report.chipsetDeviceId =
      Hardware().PeekConfig16(0, kChipsetBus, kChipsetDevice, kChipsetFunction, pci::kDeviceId);
  if (options.beforeEntry) {
    std::string error;
    if (!options.beforeEntry(&error)) {
      report.error = error.empty() ? "the boot was stopped before the entry point" : error;
      return report;
    }
  }

  // Only the driver's reads from here on: the enumerator peeks and writes.
  Hardware().ClearAccessLog();
  DriverEntryPoint entry = options.entry != nullptr ? options.entry : DriverEntry;
  report.entryStatus = entry(&gImageHandleToken, Firmware().SystemTable());
  auto* protocol = static_cast<EFI_PCI_HOT_PLUG_INIT_PROTOCOL*>(
      Firmware().FindInstalledProtocol(EFI_PCI_HOT_PLUG_INIT_PROTOCOL_GUID));
  report.protocolInstalled = protocol != nullptr;
  EnumeratePlatform(platform, protocol, report);
  AllocateResources(platform, report);

  report.configReadsKnown = options.countConfigReads;
  if (options.countConfigReads) report.configReads = Hardware().ReadCount();
  return report;
}
