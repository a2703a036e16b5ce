#include "sim/platform/platform_firmware.h"

#include <algorithm>
#include <cstring>

#include "include/platform_interfaces.h"
#include "sim/platform/config_block_builder.h"
#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/bar_layout.h"
#include "sim/platform/hob_builder.h"
#include "sim/platform/setup_variables.h"

namespace {

// Data offsets below count from the first byte after the 24-byte GUID-HOB
// header.

// IntegratedPortConfigHob: the valid bit, the function word (3 bits per
// port) and one enable byte per port.
constexpr size_t kConfigHobValid = 0;
constexpr uint8_t kConfigHobValidBit = 0x01;
constexpr size_t kConfigHobFunctionWord = 20;
constexpr unsigned kConfigHobFunctionBits = 3;
constexpr size_t kConfigHobEnable = 24;
constexpr size_t kConfigHobDataBytes = 28;

// IntegratedPortHotPlugHob: four 4-byte entries, the switch in the first byte.
constexpr size_t kHotPlugHobEntryBytes = 4;
constexpr size_t kHotPlugHobDataBytes = 16;

// ControllerHandOffHob: two 32-byte controller entries after 8 unread bytes.
constexpr size_t kHandOffFirstEntry = 8;
constexpr size_t kHandOffEntryBytes = 32;
constexpr size_t kHandOffPresent = 0;
constexpr size_t kHandOffPortKind = 1;
constexpr size_t kHandOffRootPortNumber = 2;
constexpr size_t kHandOffDataBytes = kHandOffFirstEntry + 2 * kHandOffEntryBytes;

// The 8-byte padding record of both override sources.
constexpr size_t kPaddingRecordBytes = 8;
constexpr size_t kRecordBusCount = 0;
constexpr size_t kRecordMemAlignBits = 1;
constexpr size_t kRecordMemSizeMb = 2;
constexpr size_t kRecordPmemSizeMb = 4;
constexpr size_t kRecordPmemAlignBits = 6;

// SaPortHotPlugBlock: the four switches at block bytes 32 to 35.
constexpr size_t kSaHotPlugSwitches = 32;
constexpr size_t kSaHotPlugBlockBytes = 36;

// ControllerPaddingProtocol's interface: records at bytes 16 and 24.
constexpr size_t kControllerPaddingRecords = 16;
constexpr size_t kControllerPaddingBytes = 32;

// IntegratedPaddingBlock: records at block bytes 36, 44, 52 and 60.
constexpr size_t kIntegratedPaddingRecords = 36;
constexpr size_t kIntegratedPaddingBlockBytes = 68;

// The chipset function and its private register window.
constexpr uint8_t kChipsetDevice = 31;
constexpr uint16_t kVendorIdOffset = 0;
constexpr uint16_t kDeviceIdOffset = 2;
constexpr uint16_t kIntelVendorId = 0x8086;
constexpr uint8_t kFirstRootPortControllerPortId = 0x80;
constexpr uint16_t kRootPortFunctionRegister = 0;

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  Put16(bytes, offset, static_cast<uint16_t>(value));
  Put16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

std::vector<uint8_t> PaddingRecord(const PaddingRecordSpec& record) {
  std::vector<uint8_t> bytes(kPaddingRecordBytes, 0);
  bytes[kRecordBusCount] = record.busCount;
  bytes[kRecordMemAlignBits] = record.memAlignBits;
  Put16(bytes, kRecordMemSizeMb, record.memSizeMb);
  Put16(bytes, kRecordPmemSizeMb, record.pmemSizeMb);
  bytes[kRecordPmemAlignBits] = record.pmemAlignBits;
  return bytes;
}

std::vector<uint8_t> IntegratedPortConfigData(const IntegratedPortConfigHobSpec& described) {
  std::vector<uint8_t> data(kConfigHobDataBytes, 0);
  data[kConfigHobValid] = described.valid ? kConfigHobValidBit : 0;
  uint32_t functionWord = 0;
  for (size_t port = 0; port < described.function.size(); ++port) {
    functionWord |= static_cast<uint32_t>(described.function[port] & 7)
                    << (kConfigHobFunctionBits * port);
    data[kConfigHobEnable + port] = described.enable[port];
  }
  Put32(data, kConfigHobFunctionWord, functionWord);
  return data;
}

std::vector<uint8_t> IntegratedPortHotPlugData(const IntegratedPortHotPlugHobSpec& described) {
  std::vector<uint8_t> data(kHotPlugHobDataBytes, 0);
  for (size_t port = 0; port < described.hotPlug.size(); ++port) {
    data[port * kHotPlugHobEntryBytes] = described.hotPlug[port];
  }
  return data;
}

std::vector<uint8_t> ControllerHandOffData(const ControllerHandOffHobSpec& described) {
  std::vector<uint8_t> data(kHandOffDataBytes, 0);
  for (size_t i = 0; i < described.controllers.size(); ++i) {
    size_t entry = kHandOffFirstEntry + i * kHandOffEntryBytes;
    data[entry + kHandOffPresent] = described.controllers[i].present;
    data[entry + kHandOffPortKind] = described.controllers[i].portKind;
    data[entry + kHandOffRootPortNumber] = described.controllers[i].rootPortNumber;
  }
  return data;
}

void ApplyHobList(const PlatformSpec& platform) {
  if (!platform.hobListPresent) return;
  HobListBuilder hobs;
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

void AddProducedProtocol(const EFI_GUID& guid, const std::vector<uint8_t>& interface) {
  Firmware().AddProtocol(guid, Firmware().KeepBlob(interface));
}

void ApplySaPortPolicy(const SaPortPolicySpec& described) {
  if (!described.protocolPresent) return;
  ConfigBlockTableBuilder table;
  if (described.blockPresent) {
    size_t block = table.AddBlock(kSaPortHotPlugBlockGuid, kSaHotPlugBlockBytes);
    table.SetBlockBytes(block, kSaHotPlugSwitches,
                        std::vector<uint8_t>(described.hotPlug.begin(), described.hotPlug.end()));
  }
  AddProducedProtocol(kSaPortPolicyProtocolGuid, table.Build());
}

void ApplyControllerPadding(const ControllerPaddingSpec& described) {
  if (!described.present) return;
  std::vector<uint8_t> interface(kControllerPaddingBytes, 0);
  for (size_t i = 0; i < described.records.size(); ++i) {
    std::vector<uint8_t> record = PaddingRecord(described.records[i]);
    std::copy(record.begin(), record.end(),
              interface.begin() +
                  static_cast<std::ptrdiff_t>(kControllerPaddingRecords + i * kPaddingRecordBytes));
  }
  AddProducedProtocol(kControllerPaddingProtocolGuid, interface);
}

void ApplyIntegratedPadding(const IntegratedPaddingSpec& described) {
  if (!described.protocolPresent) return;
  ConfigBlockTableBuilder table;
  if (described.blockPresent) {
    size_t block = table.AddBlock(kIntegratedPaddingBlockGuid, kIntegratedPaddingBlockBytes);
    for (size_t i = 0; i < described.records.size(); ++i) {
      table.SetBlockBytes(block, kIntegratedPaddingRecords + i * kPaddingRecordBytes,
                          PaddingRecord(described.records[i]));
    }
  }
  AddProducedProtocol(kIntegratedPortPolicyProtocolGuid, table.Build());
}

void ApplyChipset(const ChipsetSpec& chipset) {
  SimHardware& hardware = Hardware();
  if (chipset.present) {
    hardware.WriteConfig16(0, 0, kChipsetDevice, 0, kVendorIdOffset, kIntelVendorId);
    hardware.WriteConfig16(0, 0, kChipsetDevice, 0, kDeviceIdOffset, chipset.deviceId);
    // Its BARs are not modelled: they read as unimplemented.
    PciNodeSpec function;
    function.device = kChipsetDevice;
    LayBarsAndWindows(0, 0, function);
  }
  for (size_t i = 0; i < chipset.rootPortFunctionRegister.size(); ++i) {
    hardware.SetPrivateRegister32(static_cast<uint8_t>(kFirstRootPortControllerPortId + i),
                                  kRootPortFunctionRegister, chipset.rootPortFunctionRegister[i]);
  }
}

}  // namespace

void ApplyPlatformFirmware(const PlatformSpec& platform) {
  StoreSetupVariables(platform);
  ApplyHobList(platform);
  ApplySaPortPolicy(platform.saPortPolicy);
  ApplyControllerPadding(platform.controllerPadding);
  ApplyIntegratedPadding(platform.integratedPadding);
  ApplyChipset(platform.chipset);
}
