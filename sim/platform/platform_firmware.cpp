/*
 * Turns a platform description into the firmware state a driver would find: setup variables, a HOB
 * list, policy protocols and the chipset's registers. ApplyPlatformFirmware runs one step for each
 * source. The HOB and protocol steps build their bytes in zeroed buffers at the offsets of the
 * layout headers and hand the finished bytes to Firmware(), while LayChipset writes straight to
 * Hardware(). A HOB or protocol marked absent is skipped altogether, which differs from one that
 * is present but invalid or empty.
 */
#include "sim/platform/platform_firmware.h"

#include <algorithm>
#include <cstring>

#include "include/pci_registers.h"
#include "include/pi_hob.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/bar_layout.h"
#include "sim/platform/byte_writer.h"
#include "sim/platform/config_block_builder.h"
#include "sim/platform/hob_builder.h"
#include "sim/platform/setup_variables.h"

namespace {

constexpr uint16_t kIntelVendorId = 0x8086;

// The data of a GUID-extension HOB whose fields are named from the HOB's
// first header byte: offset hobOffset lies at data byte hobOffset - 24.
class GuidHobData {
 public:
  // hobBytes counts the whole HOB, header included, so it must not be below kGuidHobDataOffset, or
  // the unsigned subtraction wraps. The same holds for the offsets passed to the setters.
  explicit GuidHobData(size_t hobBytes) : data_(hobBytes - kGuidHobDataOffset, 0) {}
  void SetByte(size_t hobOffset, uint8_t value) {
    Put8(data_, hobOffset - kGuidHobDataOffset, value);
  }
  void SetDword(size_t hobOffset, uint32_t value) {
    Put32(data_, hobOffset - kGuidHobDataOffset, value);
  }
  const std::vector<uint8_t>& Bytes() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// Both padding protocols take their records from here, so they share one layout. Bytes that no
// field names stay 0.
std::vector<uint8_t> PaddingRecord(const PaddingRecordSpec& record) {
  std::vector<uint8_t> bytes(kPaddingRecordBytes, 0);
  Put8(bytes, kPaddingRecordBusCountOffset, record.busCount);
  Put8(bytes, kPaddingRecordMemAlignBitsOffset, record.memAlignBits);
  Put16(bytes, kPaddingRecordMemSizeMbOffset, record.memSizeMb);
  Put16(bytes, kPaddingRecordPmemSizeMbOffset, record.pmemSizeMb);
  Put8(bytes, kPaddingRecordPmemAlignBitsOffset, record.pmemAlignBits);
  return bytes;
}

std::vector<uint8_t> IntegratedPortConfigData(const IntegratedPortConfigHobSpec& described) {
  GuidHobData data(kIntegratedConfigHobBytes);
  // An invalid HOB is still produced, with this bit clear and its other fields filled in.
  data.SetByte(kIntegratedConfigValidOffset,
               static_cast<uint8_t>(described.valid ? kIntegratedConfigValidBit : 0));
  uint32_t functionWord = 0;
  for (size_t port = 0; port < described.function.size(); ++port) {
    // Each port's function number gets its own 3-bit field, port 0 lowest: functions 0, 1, 2, 3
    // give 0x688. The mask keeps a number above 7 from spilling into the next port's field.
    functionWord |= static_cast<uint32_t>(described.function[port] & kIntegratedConfigFunctionMask)
                    << (kIntegratedConfigFunctionBits * port);
    data.SetByte(kIntegratedConfigEnableOffset + port, described.enable[port]);
  }
  data.SetDword(kIntegratedConfigFunctionWordOffset, functionWord);
  return data.Bytes();
}

std::vector<uint8_t> IntegratedPortHotPlugData(const IntegratedPortHotPlugHobSpec& described) {
  GuidHobData data(kIntegratedHotPlugHobBytes);
  for (size_t port = 0; port < described.hotPlug.size(); ++port) {
    // Only the first byte of each entry is set; the rest of the entry stays 0.
    data.SetByte(kIntegratedHotPlugEntryOffset + port * kIntegratedHotPlugEntryBytes,
                 described.hotPlug[port]);
  }
  return data.Bytes();
}

// Every entry is written, even one whose present byte is 0, so an entry's position always equals
// its index in controllers.
std::vector<uint8_t> ControllerHandOffData(const ControllerHandOffHobSpec& described) {
  GuidHobData data(kHandOffHobBytes);
  for (size_t i = 0; i < described.controllers.size(); ++i) {
    const size_t entry = kHandOffEntriesOffset + i * kHandOffEntryBytes;
    data.SetByte(entry + kHandOffPresentOffset, described.controllers[i].present);
    data.SetByte(entry + kHandOffPortKindOffset, described.controllers[i].portKind);
    data.SetByte(entry + kHandOffRootPortNumberOffset, described.controllers[i].rootPortNumber);
  }
  return data.Bytes();
}

}  // namespace

// Returns a complete list holding this single HOB and its end marker. described.present is not
// consulted here; only ApplyHobList looks at it.
std::vector<uint8_t> BuildControllerHandOffHob(const ControllerHandOffHobSpec& described) {
  return HobListBuilder()
      .AddGuidHob(kControllerHandOffHobGuid, ControllerHandOffData(described))
      .Build();
}

namespace {

void ApplyHobList(const PlatformSpec& platform) {
  // Without a list, SetHobList is not called at all. A list that is present but has no HOBs is
  // still installed, holding just the end-of-list HOB.
  if (!platform.hobListPresent) return;
  HobListBuilder hobs;
  // The extra HOBs go first, so a search that stops at the first match meets an extra HOB before a
  // named one with the same GUID.
  for (const GuidHobSpec& extra : platform.extraHobs) hobs.AddGuidHob(extra.name, extra.data);
  if (platform.integratedPortConfigHob.present) {
    hobs.AddGuidHob(kIntegratedPortConfigHobGuid,
                    IntegratedPortConfigData(platform.integratedPortConfigHob));
  }
  if (platform.integratedPortHotPlugHob.present) {
    hobs.AddGuidHob(kIntegratedPortHotPlugHobGuid,
                    IntegratedPortHotPlugData(platform.integratedPortHotPlugHob));
  }
  if (platform.controllerHandOffHob.present) {
    hobs.AddGuidHob(kControllerHandOffHobGuid,
                    ControllerHandOffData(platform.controllerHandOffHob));
  }
  Firmware().SetHobList(hobs.Build());
}

// Callers pass a temporary or local vector that is gone soon after the call, so the protocol is
// installed on what KeepBlob returns, not on the vector itself.
void AddProducedProtocol(const EFI_GUID& guid, const std::vector<uint8_t>& interface) {
  Firmware().AddProtocol(guid, Firmware().KeepBlob(interface));
}

// Gives three distinct outcomes: no protocol, a protocol whose table is only a header with
// BlockCount 0, or a table with the hot-plug block.
void ApplySaPortPolicy(const SaPortPolicySpec& described) {
  if (!described.protocolPresent) return;
  ConfigBlockTableBuilder table;
  if (described.blockPresent) {
    size_t block = table.AddBlock(kSaPortHotPlugBlockGuid, kSaHotPlugBlockBytes);
    table.SetBlockBytes(block, kSaHotPlugSwitchOffset,
                        std::vector<uint8_t>(described.hotPlug.begin(), described.hotPlug.end()));
  }
  AddProducedProtocol(kSaPortPolicyProtocolGuid, table.Build());
}

void ApplyControllerPadding(const ControllerPaddingSpec& described) {
  if (!described.present) return;
  // This interface is a plain buffer with no config-block table around it, so the records are
  // copied to fixed offsets from its start.
  std::vector<uint8_t> interface(kControllerPaddingInterfaceBytes, 0);
  for (size_t i = 0; i < described.records.size(); ++i) {
    std::vector<uint8_t> record = PaddingRecord(described.records[i]);
    std::copy(record.begin(), record.end(),
              interface.begin() + static_cast<std::ptrdiff_t>(kControllerPaddingRecordsOffset +
                                                              i * kPaddingRecordBytes));
  }
  AddProducedProtocol(kControllerPaddingProtocolGuid, interface);
}

void ApplyIntegratedPadding(const IntegratedPaddingSpec& described) {
  if (!described.protocolPresent) return;
  ConfigBlockTableBuilder table;
  if (described.blockPresent) {
    size_t block = table.AddBlock(kIntegratedPaddingBlockGuid, kIntegratedPaddingBlockBytes);
    for (size_t i = 0; i < described.records.size(); ++i) {
      // Offsets count from the block's header; with 8-byte records, record 2 starts 16 bytes after
      // kIntegratedPaddingRecordsOffset.
      table.SetBlockBytes(block, kIntegratedPaddingRecordsOffset + i * kPaddingRecordBytes,
                          PaddingRecord(described.records[i]));
    }
  }
  AddProducedProtocol(kIntegratedPortPolicyProtocolGuid, table.Build());
}

}  // namespace

void LayChipset(const ChipsetSpec& chipset) {
  SimHardware& hardware = Hardware();
  if (chipset.present) {
    hardware.WriteConfig16(0, kChipsetBus, kChipsetDevice, kChipsetFunction, pci::kVendorId,
                           kIntelVendorId);
    hardware.WriteConfig16(0, kChipsetBus, kChipsetDevice, kChipsetFunction, pci::kDeviceId,
                           chipset.deviceId);
    // Its BARs are not modelled: they read as unimplemented.
    PciNodeSpec function;
    function.device = kChipsetDevice;
    function.function = kChipsetFunction;
    LayBarsAndWindows(0, kChipsetBus, function);
  }
  // These registers are set even when the chipset function is absent, because they are reached by
  // port id and not through its configuration space. Controller i answers at
  // kFirstRootPortControllerPortId + i.
  for (size_t i = 0; i < chipset.rootPortFunctionRegister.size(); ++i) {
    hardware.SetPrivateRegister32(static_cast<uint8_t>(kFirstRootPortControllerPortId + i),
                                  kRootPortFunctionRegister, chipset.rootPortFunctionRegister[i]);
  }
}

// Of the PCI functions, only the chipset's is laid here; the root bridges' trees are left to
// LayPciTree.
void ApplyPlatformFirmware(const PlatformSpec& platform) {
  StoreSetupVariables(platform);
  ApplyHobList(platform);
  ApplySaPortPolicy(platform.saPortPolicy);
  ApplyControllerPadding(platform.controllerPadding);
  ApplyIntegratedPadding(platform.integratedPadding);
  LayChipset(platform.chipset);
}
