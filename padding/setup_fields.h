// The fields of the setup variables and override sources that the padding
// policy reads: byte offsets of element 0, little-endian, unaligned.
#pragma once

#include "include/uefi_base.h"

// The kind of root port a padding request is for, as the hand-off data and
// the controller search name it.
enum RootPortKind : UINT8 {
  PchPort = 1,
  SaPort = 2,
  IntegratedPort = 128,
};

// Answer of the controller search when a port stands for no controller.
inline constexpr UINT8 kNoPortController = 0xFF;

// "Setup": the switches of the two overrides.
inline constexpr UINTN kSetupControllerOverrideEnableOffset = 1947;
inline constexpr UINTN kSetupIntegratedOverrideEnableOffset = 1948;
inline constexpr UINTN kSetupControllerEnableOffset = 1960;      // u8 per hand-off controller
inline constexpr UINTN kSetupIntegratedPortEnableOffset = 1998;  // u8 per integrated port
inline constexpr UINTN kSetupPaddingOverrideMasterOffset = 2473;
inline constexpr UINT8 kSetupSwitchOn = 1;  // every switch above counts only when exactly 1

// "SaSetup": amounts per SA root port, indexed by its function number.
inline constexpr UINTN kSaSetupPortBusCountOffset = 101;   // u8 [4]
inline constexpr UINTN kSaSetupPortMemSizeMbOffset = 105;  // u16 [4]
inline constexpr UINTN kSaSetupPortIoSizeKbOffset = 113;   // u8 [4]
inline constexpr UINTN kSaSetupPortCount = 4;
inline constexpr UINTN kSaSetupPmem64BitEnableOffset = 126;
inline constexpr UINT8 kPmem64BitEnabled = 1;

// "PchSetup": amounts per PCH root port, indexed by Port Number - 1.
inline constexpr UINTN kPchSetupPortBusCountOffset = 1311;   // u8 [28]
inline constexpr UINTN kPchSetupPortMemSizeMbOffset = 1339;  // u16 [28]
inline constexpr UINTN kPchSetupPortIoSizeKbOffset = 1395;   // u8 [28]
inline constexpr UINT8 kPchSetupFirstPortNumber = 1;
inline constexpr UINT8 kPchSetupLastPortNumber = 28;

// PaddingRecord, the 8-byte record of both override sources (byte 7 unused).
inline constexpr UINTN kPaddingRecordBusCountOffset = 0;
inline constexpr UINTN kPaddingRecordMemAlignBitsOffset = 1;
inline constexpr UINTN kPaddingRecordMemSizeMbOffset = 2;
inline constexpr UINTN kPaddingRecordPmemSizeMbOffset = 4;
inline constexpr UINTN kPaddingRecordPmemAlignBitsOffset = 6;
inline constexpr UINTN kPaddingRecordBytes = 8;
inline constexpr UINTN kPaddingRecordReadBytes = 7;  // the bytes a reader takes

// ControllerPaddingProtocol: a record per hand-off controller.
inline constexpr UINTN kControllerPaddingRecordsOffset = 16;
inline constexpr UINT8 kControllerPaddingRecordCount = 2;

// IntegratedPaddingBlock: a record per integrated port, counted from the
// block's first header byte.
inline constexpr UINTN kIntegratedPaddingRecordsOffset = 36;
inline constexpr UINT8 kIntegratedPaddingRecordCount = 4;

// ControllerHandOffHob: two 32-byte entries after 8 unread data bytes,
// counted from the HOB's first header byte; the HOB's length lies at 2-3.
inline constexpr UINTN kHobLengthOffset = 2;
inline constexpr UINTN kHandOffEntriesOffset = 32;
inline constexpr UINTN kHandOffEntryBytes = 32;
inline constexpr UINT8 kHandOffEntryCount = 2;
inline constexpr UINTN kHandOffPresentOffset = 0;
inline constexpr UINTN kHandOffPortKindOffset = 1;
inline constexpr UINTN kHandOffRootPortNumberOffset = 2;
inline constexpr UINTN kHandOffEntryReadBytes = 3;
inline constexpr UINT8 kHandOffPresent = 1;

// The integrated ports the override can name.
inline constexpr UINT8 kIntegratedPortCount = 4;
