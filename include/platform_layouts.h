// The byte layouts of the platform data named in platform_interfaces.h: the
// fields of the setup variables, HOBs, config blocks, policy interfaces and
// chipset registers the driver reads, each named once with its width. All
// fields are little-endian and unaligned; an array's offset is that of its
// element 0. HOB offsets count from the first byte of the HOB's header, block
// offsets from the first byte of the block's header.
#pragma once

#include "include/uefi_base.h"

// "PchSetup" (kPchSetupBytes).
inline constexpr UINTN kPchSetupRootPortHotPlugOffset = 591;  // u8 [24], by PCH root-port index
inline constexpr UINTN kPchSetupRootPortHotPlugCount = 24;
inline constexpr UINTN kPchSetupPortBusCountOffset = 1311;   // u8 [28], by Port Number - 1
inline constexpr UINTN kPchSetupPortMemSizeMbOffset = 1339;  // u16 [28]
inline constexpr UINTN kPchSetupPortIoSizeKbOffset = 1395;   // u8 [28]
inline constexpr UINTN kPchSetupPortCount = 28;
inline constexpr UINT8 kPchSetupFirstPortNumber = 1;
inline constexpr UINT8 kPchSetupLastPortNumber = 28;

// "SaSetup" (kSaSetupBytes): amounts per SA root port, by its function number.
inline constexpr UINTN kSaSetupPortBusCountOffset = 101;   // u8 [4]
inline constexpr UINTN kSaSetupPortMemSizeMbOffset = 105;  // u16 [4]
inline constexpr UINTN kSaSetupPortIoSizeKbOffset = 113;   // u8 [4]
inline constexpr UINTN kSaSetupPortCount = 4;
inline constexpr UINTN kSaSetupPmem64BitEnableOffset = 126;  // u8
inline constexpr UINT8 kPmem64BitEnabled = 1;

// "Setup" (kSetupBytes): the switches of the two padding overrides.
inline constexpr UINTN kSetupControllerOverrideEnableOffset = 1947;  // u8
inline constexpr UINTN kSetupIntegratedOverrideEnableOffset = 1948;  // u8
inline constexpr UINTN kSetupControllerEnableOffset = 1960;       // u8 [2], by hand-off controller
inline constexpr UINTN kSetupIntegratedPortEnableOffset = 1998;   // u8 [4], by integrated port
inline constexpr UINTN kSetupPaddingOverrideMasterOffset = 2473;  // u8
inline constexpr UINT8 kSetupSwitchOn = 1;  // every switch above counts only when exactly 1

// The integrated root ports that the hand-off data, the "Setup" switches and
// the integrated padding block describe.
inline constexpr UINTN kIntegratedRootPortCount = 4;

// PaddingRecord: the 8-byte record of both override sources.
inline constexpr UINTN kPaddingRecordBusCountOffset = 0;       // u8
inline constexpr UINTN kPaddingRecordMemAlignBitsOffset = 1;   // u8
inline constexpr UINTN kPaddingRecordMemSizeMbOffset = 2;      // u16
inline constexpr UINTN kPaddingRecordPmemSizeMbOffset = 4;     // u16
inline constexpr UINTN kPaddingRecordPmemAlignBitsOffset = 6;  // u8; byte 7 is not read
inline constexpr UINTN kPaddingRecordBytes = 8;
inline constexpr UINTN kPaddingRecordReadBytes = 7;  // the bytes a reader takes

// ControllerPaddingProtocol's interface: a PaddingRecord per hand-off
// controller; bytes 0-15 are not read.
inline constexpr UINTN kControllerPaddingRecordsOffset = 16;
inline constexpr UINT8 kControllerPaddingRecordCount = 2;
inline constexpr UINTN kControllerPaddingInterfaceBytes =
    kControllerPaddingRecordsOffset + kControllerPaddingRecordCount * kPaddingRecordBytes;

// ConfigBlockTable: a 36-byte header, then the blocks one after another.
inline constexpr UINTN kConfigBlockTableLengthOffset = 2;  // u16 TableLength, the whole table
inline constexpr UINTN kConfigBlockCountOffset = 30;       // u16 BlockCount
inline constexpr UINTN kConfigBlockTableHeaderBytes = 36;  // the first block starts here
// The 24-byte header of every config block.
inline constexpr UINTN kConfigBlockLengthOffset = 2;  // u16 BlockLength, header included
inline constexpr UINTN kConfigBlockGuidOffset = 8;    // EFI_GUID BlockGuid
inline constexpr UINTN kConfigBlockHeaderBytes = 24;

// SaPortHotPlugBlock: one switch byte per SA root port, non-zero = on.
inline constexpr UINTN kSaHotPlugSwitchOffset = 32;  // u8 [4]
inline constexpr UINTN kSaHotPlugSwitchCount = 4;
inline constexpr UINTN kSaHotPlugBlockBytes = kSaHotPlugSwitchOffset + kSaHotPlugSwitchCount;

// IntegratedPaddingBlock: a PaddingRecord per integrated root port.
inline constexpr UINTN kIntegratedPaddingRecordsOffset = 36;
inline constexpr UINT8 kIntegratedPaddingRecordCount = 4;
inline constexpr UINTN kIntegratedPaddingBlockBytes =
    kIntegratedPaddingRecordsOffset + kIntegratedPaddingRecordCount * kPaddingRecordBytes;

// IntegratedPortHotPlugHob: a 4-byte entry per integrated root port from the
// HOB's data; the first byte of each is that port's switch, non-zero = on.
inline constexpr UINTN kIntegratedHotPlugEntryOffset = 24;
inline constexpr UINTN kIntegratedHotPlugEntryBytes = 4;
inline constexpr UINTN kIntegratedHotPlugHobBytes =
    kIntegratedHotPlugEntryOffset + kIntegratedRootPortCount * kIntegratedHotPlugEntryBytes;

// IntegratedPortConfigHob.
inline constexpr UINTN kIntegratedConfigValidOffset = 24;  // u8, bit 0 allows the override
inline constexpr UINT8 kIntegratedConfigValidBit = 0x01;
inline constexpr UINTN kIntegratedConfigFunctionWordOffset = 44;  // u32 FunctionWord
inline constexpr UINTN kIntegratedConfigFunctionWordBytes = 4;
inline constexpr UINT32 kIntegratedConfigFunctionBits = 3;  // port j in bits 3j to 3j+2
inline constexpr UINT32 kIntegratedConfigFunctionMask = 0x7;
inline constexpr UINTN kIntegratedConfigEnableOffset = 48;  // u8 [4], non-zero = enabled
inline constexpr UINTN kIntegratedConfigHobBytes =
    kIntegratedConfigEnableOffset + kIntegratedRootPortCount;

// The kind of root port, as a hand-off entry names the one its controller
// hangs on (PchPort or SaPort) and as the padding policy classifies ports.
enum RootPortKind : UINT8 {
  PchPort = 1,
  SaPort = 2,
  IntegratedPort = 128,
};

// ControllerHandOffHob: a HandOffControllerEntry per hand-off controller,
// after 8 data bytes that are not read.
inline constexpr UINTN kHandOffEntriesOffset = 32;
inline constexpr UINTN kHandOffEntryBytes = 32;
inline constexpr UINT8 kHandOffEntryCount = 2;
inline constexpr UINTN kHandOffHobBytes =
    kHandOffEntriesOffset + kHandOffEntryCount * kHandOffEntryBytes;
// Fields of a HandOffControllerEntry; bytes 3-31 are not read.
inline constexpr UINTN kHandOffPresentOffset = 0;         // u8, kHandOffPresent when present
inline constexpr UINTN kHandOffPortKindOffset = 1;        // u8 RootPortKind
inline constexpr UINTN kHandOffRootPortNumberOffset = 2;  // u8, counted from 1
inline constexpr UINTN kHandOffEntryReadBytes = 3;
inline constexpr UINT8 kHandOffPresent = 1;

// The chipset function, whose Device ID tells the PCH generation: bus 0,
// device 31, function 0 of root bridge 0.
inline constexpr UINT8 kChipsetBus = 0;
inline constexpr UINT8 kChipsetDevice = 31;
inline constexpr UINT8 kChipsetFunction = 0;

// The chipsets the driver recognises, one row per Device ID family: the
// Device ID with its low five bits cleared (they vary within a generation),
// the PCH generation, and how many PCH root ports that generation has.
inline constexpr UINT16 kDeviceIdFamilyMask = 0xFFE0;
struct PchGenerationRow {
  UINT16 DeviceIdFamily;
  UINT8 Generation;
  UINT8 RootPortCount;
};
inline constexpr PchGenerationRow kPchGenerations[] = {
    {0x5480, 3, 12},
    {0x7A80, 4, 28},
    {0x5180, 5, 12},
};

// The row of deviceId's family, or null for a chipset the driver does not
// recognise.
constexpr const PchGenerationRow* FindPchGeneration(UINT16 deviceId) {
  for (const PchGenerationRow& row : kPchGenerations) {
    if ((deviceId & kDeviceIdFamilyMask) == row.DeviceIdFamily) return &row;
  }
  return nullptr;
}

// The chipset's private register window: 64 KiB of registers per port id.
inline constexpr UINT64 kPrivateRegisterWindowBase = 0xFD000000ULL;
inline constexpr UINT64 kPrivatePortStride = 0x10000ULL;
inline constexpr UINT32 kPrivatePortIds = 256;
// The PCH root-port controllers, four PCH root ports each, have the port ids
// that follow one another from the first.
inline constexpr UINTN kPchRootPortControllers = 6;
inline constexpr UINTN kPortsPerRootPortController = 4;
// The PCH root ports whose function the controllers' registers give.
inline constexpr UINTN kPchRootPortCount = kPchRootPortControllers * kPortsPerRootPortController;
inline constexpr UINT8 kFirstRootPortControllerPortId = 0x80;
// Register 0 of a PCH root-port controller's port id (32 bits): a 4-bit
// field per port of the controller, port k in bits 4k to 4k+3, whose low
// three bits are that port's PCI function.
inline constexpr UINT16 kRootPortFunctionRegister = 0;
inline constexpr UINT32 kRootPortFunctionFieldBits = 4;
inline constexpr UINT32 kRootPortFunctionFieldMask = (1u << kRootPortFunctionFieldBits) - 1;
inline constexpr UINT32 kRootPortFunctionMask = 0x7;

// PCH root ports carry their PCI Express capability at this fixed offset:
// the policy reads their Link Capabilities there without walking the list.
inline constexpr UINT16 kPchRootPortPciExpressCapabilityOffset = 0x40;
