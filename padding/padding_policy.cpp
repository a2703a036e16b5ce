#include "padding/padding_policy.h"

#include "firmware/config_window.h"
#include "firmware/physical_read.h"
#include "firmware/services.h"
#include "handoff/config_block.h"
#include "handoff/integrated_ports.h"
#include "handoff/root_ports.h"
#include "include/byte_access.h"
#include "include/decision_record.h"
#include "include/efi_status.h"
#include "include/pci_registers.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "padding/port_controller.h"

namespace {

// The Link Capabilities register of a PCH root port, always read in root
// bridge 0's configuration window: the port sits on bus 0 there.
constexpr UINT16 kPchLinkCapabilitiesOffset =
    kPchRootPortPciExpressCapabilityOffset + pci::kLinkCapabilities;

// The six values a policy may overwrite, as the caller handed them in.
struct PolicyValues {
  UINT8& busCount;
  UINT16& memSizeMb;
  UINT8& memAlignBits;
  UINT16& pmemSizeMb;
  UINT8& pmemAlignBits;
  UINT8& ioSizeKb;
};

// One setup variable read into a buffer of exactly its size. A variable
// stored shorter reads as 0 beyond its end, since ReadVariable clears first.
template <UINTN Size>
struct SetupVariable {
  UINT8 bytes[Size];
  bool read;

  SetupVariable(const CHAR16* name, const EFI_GUID& guid)
      : read(ReadVariable(name, guid, bytes, Size) == EFI_SUCCESS) {}
};

// What a root port is for the policy: its kind, its index for the controller
// search, and which setup amounts (if any) it takes.
struct PortClass {
  RootPortKind kind;
  UINT8 portIndex;
  bool hasSetupElement;  // the element lies inside the setup arrays
  UINT8 setupElement;
};

UINT8 ReadPchPortNumber(UINT8 device, UINT8 function) {
  UINT64 address = ConfigWindowAddress(0, 0, device, function, kPchLinkCapabilitiesOffset);
  UINT8 portNumber = static_cast<UINT8>(ReadPhysical32(address) >> pci::kLinkPortNumberShift);
  RecordFieldRead(kDecisionPchLinkCapabilities, kFieldPortNumber, kPchLinkCapabilitiesOffset,
                  portNumber);
  return portNumber;
}

// The integrated padding block, or null; table receives the config-block
// table it lies in, which bounds its reads as much as its own length does.
const UINT8* LocateIntegratedPaddingBlock(const VOID** table) {
  *table = LocateProtocolInterface(kIntegratedPortPolicyProtocolGuid);
  const UINT8* block = nullptr;
  if (*table == nullptr) return nullptr;
  if (FindConfigBlock(*table, kIntegratedPaddingBlockGuid, &block) != EFI_SUCCESS) return nullptr;
  return block;
}

// Where one setup variable keeps a port's three amounts: an array each, by
// the port's element.
struct SetupAmountOffsets {
  DecisionSource source;
  UINT16 busCount;   // UINT8 per element
  UINT16 memSizeMb;  // UINT16 per element
  UINT16 ioSizeKb;   // UINT8 per element
};

constexpr SetupAmountOffsets kSaSetupAmounts = {kDecisionSaSetup, kSaSetupPortBusCountOffset,
                                                kSaSetupPortMemSizeMbOffset,
                                                kSaSetupPortIoSizeKbOffset};
constexpr SetupAmountOffsets kPchSetupAmounts = {kDecisionPchSetup, kPchSetupPortBusCountOffset,
                                                 kPchSetupPortMemSizeMbOffset,
                                                 kPchSetupPortIoSizeKbOffset};

void TakeSetupAmounts(const UINT8* setup, const SetupAmountOffsets& at, UINT8 element,
                      PolicyValues& values) {
  const UINTN busCount = at.busCount + element;
  const UINTN memSizeMb = at.memSizeMb + 2 * element;
  const UINTN ioSizeKb = at.ioSizeKb + element;
  values.busCount = ReadUint8(setup, busCount);
  values.memSizeMb = ReadUint16(setup, memSizeMb);
  values.ioSizeKb = ReadUint8(setup, ioSizeKb);
  RecordFieldRead(at.source, kFieldBusCount, busCount, values.busCount);
  RecordFieldRead(at.source, kFieldMemSizeMb, memSizeMb, values.memSizeMb);
  RecordFieldRead(at.source, kFieldIoSizeKb, ioSizeKb, values.ioSizeKb);
}

// An override replaces all six values; it has no I/O amount of its own.
void TakePaddingRecord(const UINT8* record, PolicyValues& values) {
  values.busCount = ReadUint8(record, kPaddingRecordBusCountOffset);
  values.memAlignBits = ReadUint8(record, kPaddingRecordMemAlignBitsOffset);
  values.memSizeMb = ReadUint16(record, kPaddingRecordMemSizeMbOffset);
  values.pmemSizeMb = ReadUint16(record, kPaddingRecordPmemSizeMbOffset);
  values.pmemAlignBits = ReadUint8(record, kPaddingRecordPmemAlignBitsOffset);
  values.ioSizeKb = 0;
}

// The record's fields as the override took them, by their offsets in the
// record; nothing when it took none.
void RecordPaddingRecordFields(DecisionSource source, bool taken, const PolicyValues& values) {
  if (!taken) return;
  RecordFieldRead(source, kFieldBusCount, kPaddingRecordBusCountOffset, values.busCount);
  RecordFieldRead(source, kFieldMemAlignBits, kPaddingRecordMemAlignBitsOffset,
                  values.memAlignBits);
  RecordFieldRead(source, kFieldMemSizeMb, kPaddingRecordMemSizeMbOffset, values.memSizeMb);
  RecordFieldRead(source, kFieldPmemSizeMb, kPaddingRecordPmemSizeMbOffset, values.pmemSizeMb);
  RecordFieldRead(source, kFieldPmemAlignBits, kPaddingRecordPmemAlignBitsOffset,
                  values.pmemAlignBits);
}

// The integrated block's record for port, or null when the block's stated
// length or its table's TableLength does not reach it.
const UINT8* IntegratedPaddingRecord(const VOID* table, const UINT8* block, UINT8 port) {
  UINTN offset = kIntegratedPaddingRecordsOffset + port * kPaddingRecordBytes;
  if (!ConfigBlockHolds(table, block, offset, kPaddingRecordReadBytes)) return nullptr;
  return block + offset;
}

// The two switches an override needs, as the record shows them.
void RecordOverrideSwitches(const UINT8* setup, UINTN enableOffset) {
  RecordFieldRead(kDecisionSetup, kFieldOverrideEnable, enableOffset, setup[enableOffset]);
  RecordFieldRead(kDecisionSetup, kFieldOverrideMaster, kSetupPaddingOverrideMasterOffset,
                  setup[kSetupPaddingOverrideMasterOffset]);
}

// Recognises a root port on bus 0 by its device number (root_ports.h), for
// the policy. Returns false for a device of no kind (an integrated port's
// without the integrated block included). The root-bridge bit of key is not
// consulted.
bool ClassifyPolicyRootPort(HpcAddressKey key, bool integratedBlockAvailable, PortClass& port) {
  UINT8 device = KeyDevice(key);
  UINT8 function = KeyFunction(key);
  UINT8 kind = RootPortKindOf(device);
  if (kind == SaPort) {
    // Both SA devices index the same arrays by function number.
    port = {SaPort, function, function < kSaSetupPortCount, function};
    RecordPortClass(kPortClassSa, port.portIndex, port.hasSetupElement);
    return true;
  }
  if (kind == PchPort) {
    UINT8 portNumber = ReadPchPortNumber(device, function);
    UINT8 index = static_cast<UINT8>(portNumber - kPchSetupFirstPortNumber);
    bool inTable = portNumber >= kPchSetupFirstPortNumber && portNumber <= kPchSetupLastPortNumber;
    port = {PchPort, index, inTable, index};
    RecordPortClass(kPortClassPch, port.portIndex, port.hasSetupElement);
    return true;
  }
  if (kind == IntegratedPort && integratedBlockAvailable) {
    UINTN row = 0;  // a function the table does not know counts as integrated port 0
    FindIntegratedRootPort(0, device, function, &row);
    port = {IntegratedPort, static_cast<UINT8>(row), false, 0};
    RecordPortClass(kPortClassIntegrated, port.portIndex, false);
    return true;
  }
  RecordPortClass(kind == IntegratedPort ? kPortClassIntegratedUnknown : kPortClassNone, 0, false);
  return false;
}

// An override replaces every value whatever the setup amounts were; the two
// exclude each other by the port's kind.
void ApplyOverride(const PortClass& port, const UINT8* setup, const UINT8* controllerPadding,
                   const VOID* integratedTable, const UINT8* integratedBlock,
                   PolicyValues& values) {
  UINT8 controller = FindPortController(setup, port.portIndex, port.kind);
  if (port.kind == IntegratedPort) {
    RecordOverrideSwitches(setup, kSetupIntegratedOverrideEnableOffset);
    if (!OverridesSwitchedOn(setup, kSetupIntegratedOverrideEnableOffset) ||
        controller >= kIntegratedPaddingRecordCount) {
      RecordOverride(
          kDecisionIntegratedPadding,
          OverridesSwitchedOn(setup, kSetupIntegratedOverrideEnableOffset) ? kOverrideNoController
                                                                           : kOverrideSwitchedOff,
          controller, kIntegratedPaddingRecordsOffset + controller * kPaddingRecordBytes);
      return;
    }
    const UINT8* record = IntegratedPaddingRecord(integratedTable, integratedBlock, controller);
    RecordOverride(kDecisionIntegratedPadding,
                   record != nullptr ? kOverrideTaken : kOverrideRecordOutOfBounds, controller,
                   kIntegratedPaddingRecordsOffset + controller * kPaddingRecordBytes);
    if (record != nullptr) TakePaddingRecord(record, values);
    RecordPaddingRecordFields(kDecisionIntegratedPadding, record != nullptr, values);
    return;
  }
  RecordOverrideSwitches(setup, kSetupControllerOverrideEnableOffset);
  if (OverridesSwitchedOn(setup, kSetupControllerOverrideEnableOffset) &&
      controller < kControllerPaddingRecordCount && controllerPadding != nullptr) {
    TakePaddingRecord(
        controllerPadding + kControllerPaddingRecordsOffset + controller * kPaddingRecordBytes,
        values);
  }
  // The outcome, in the order the conditions above are tested.
  RecordOverride(kDecisionControllerPadding,
                 !OverridesSwitchedOn(setup, kSetupControllerOverrideEnableOffset)
                     ? kOverrideSwitchedOff
                 : controller >= kControllerPaddingRecordCount ? kOverrideNoController
                 : controllerPadding == nullptr                ? kOverrideNoSource
                                                               : kOverrideTaken,
                 controller, kControllerPaddingRecordsOffset + controller * kPaddingRecordBytes);
  RecordPaddingRecordFields(kDecisionControllerPadding,
                            OverridesSwitchedOn(setup, kSetupControllerOverrideEnableOffset) &&
                                controller < kControllerPaddingRecordCount &&
                                controllerPadding != nullptr,
                            values);
}

}  // namespace

void ReadPaddingPolicy(HpcAddressKey key, UINT8& busCount, UINT16& memSizeMb, UINT8& memAlignBits,
                       UINT16& pmemSizeMb, UINT8& pmemAlignBits, UINT8& ioSizeKb) {
  PolicyValues values{busCount, memSizeMb, memAlignBits, pmemSizeMb, pmemAlignBits, ioSizeKb};
  const UINT8* controllerPadding =
      static_cast<const UINT8*>(LocateProtocolInterface(kControllerPaddingProtocolGuid));
  const VOID* integratedTable = nullptr;
  const UINT8* integratedBlock = LocateIntegratedPaddingBlock(&integratedTable);
  SetupVariable<kSetupBytes> setup(kSetupName, kSetupGuid);
  SetupVariable<kSaSetupBytes> saSetup(kSaSetupName, kSaSetupGuid);
  SetupVariable<kPchSetupBytes> pchSetup(kPchSetupName, kPchSetupGuid);
  RecordSource(kDecisionControllerPadding, controllerPadding != nullptr);
  RecordSource(kDecisionIntegratedPadding, integratedBlock != nullptr);
  RecordSource(kDecisionSetup, setup.read);
  RecordSource(kDecisionSaSetup, saSetup.read);
  RecordSource(kDecisionPchSetup, pchSetup.read);

  PortClass port = {};
  if (!ClassifyPolicyRootPort(key, integratedBlock != nullptr, port)) {
    values.ioSizeKb = 0;
    return;
  }
  if (port.hasSetupElement) {
    if (port.kind == SaPort && saSetup.read)
      TakeSetupAmounts(saSetup.bytes, kSaSetupAmounts, port.setupElement, values);
    if (port.kind == PchPort && pchSetup.read) {
      TakeSetupAmounts(pchSetup.bytes, kPchSetupAmounts, port.setupElement, values);
    }
  }
  if (!setup.read) {  // no override without its switches
    RecordOverride(kDecisionSetup, kOverrideNoSetup, kNoPortController, 0);
    return;
  }
  ApplyOverride(port, setup.bytes, controllerPadding, integratedTable, integratedBlock, values);
}
