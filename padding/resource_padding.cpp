#include "padding/resource_padding.h"

#include "devpath/device_path_to_text.h"
#include "firmware/memory.h"
#include "firmware/services.h"
#include "include/decision_record.h"
#include "include/efi_status.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "padding/compare_text.h"
#include "padding/padding_cache.h"
#include "padding/padding_descriptor_list.h"
#include "padding/padding_policy.h"
#include "topology/bridge_search_memo.h"
#include "topology/padding_division.h"

namespace {

// The text start of a controller under root bridge 0 and root bridge 1.
constexpr CHAR16 kRootBridge0Text[] = u"PciRoot(0x0)";
constexpr CHAR16 kRootBridge1Text[] = u"PciRoot(0x1)";
constexpr UINTN kRootBridgeTextLength = sizeof(kRootBridge0Text) / sizeof(CHAR16) - 1;
static_assert(sizeof(kRootBridge0Text) == sizeof(kRootBridge1Text), "both starts are as long");

constexpr EFI_HPC_STATE kAnsweredHpcState = EFI_HPC_STATE_INITIALIZED | EFI_HPC_STATE_ENABLED;

// Sets or clears the root-bridge bit by the start of the controller's path
// text; a path under neither root bridge keeps the bit as the caller gave it.
HpcAddressKey ClassifyRootBridge(const CHAR16* pathText, UINT64 hpcPciAddress) {
  HpcAddressKey key = hpcPciAddress;
  if (CompareTextN(pathText, kRootBridge0Text, kRootBridgeTextLength) == 0) {
    key &= ~kKeyRootBridgeBit;
  } else if (CompareTextN(pathText, kRootBridge1Text, kRootBridgeTextLength) == 0) {
    key |= kKeyRootBridgeBit;
  }
  return key;
}

// Works the answer out for a controller that has no cache row: root ports on
// bus 0 from the policy, ports behind a switch from their parent's share. The
// division leaves the alignment exponents at their defaults.
PaddingValues ComputePadding(HpcAddressKey key) {
  PaddingValues values;
  if (KeyBus(key) != 0) {
    DividePaddingBehindSwitch(key, LookupPaddingCache, values.BusCount, values.MemSizeMb,
                              values.PmemSizeMb, values.IoSizeKb);
  } else {
    ReadPaddingPolicy(key, values.BusCount, values.MemSizeMb, values.MemAlignBits,
                      values.PmemSizeMb, values.PmemAlignBits, values.IoSizeKb);
  }
  return values;
}

// The remembered answer for key, or a new one, which is then remembered.
PaddingValues PaddingFor(const EFI_DEVICE_PATH_PROTOCOL* hpcDevicePath, HpcAddressKey key) {
  const PaddingCacheEntry* row = FindPaddingCacheRow(key);
  RecordCacheLookup(row != nullptr);
  if (row != nullptr) {
    PaddingValues values;
    values.BusCount = row->BusCount;
    values.MemSizeMb = row->MemSizeMb;
    values.MemAlignBits = row->MemAlignBits;
    values.PmemSizeMb = row->PmemSizeMb;
    values.PmemAlignBits = row->PmemAlignBits;
    values.IoSizeKb = row->IoSizeKb;
    return values;
  }
  PaddingValues values = ComputePadding(key);
  StorePaddingCacheRow(hpcDevicePath, key, values);
  return values;
}

// Read afresh on every request, remembered answers included: only exactly 1
// in a readable "SaSetup" selects the 64-bit granularity.
bool ReadPmem64BitEnable() {
  UINT8 saSetup[kSaSetupBytes];
  if (ReadVariable(kSaSetupName, kSaSetupGuid, saSetup, sizeof(saSetup)) != EFI_SUCCESS) {
    RecordSource(kDecisionSaSetup, false);
    return false;
  }
  RecordFieldRead(kDecisionSaSetup, kFieldPmem64BitEnable, kSaSetupPmem64BitEnableOffset,
                  saSetup[kSaSetupPmem64BitEnableOffset]);
  return saSetup[kSaSetupPmem64BitEnableOffset] == kPmem64BitEnabled;
}

}  // namespace

EFI_STATUS EFIAPI GetResourcePadding(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* /*This*/,
                                     EFI_DEVICE_PATH_PROTOCOL* HpcDevicePath, UINT64 HpcPciAddress,
                                     EFI_HPC_STATE* HpcState, VOID** Padding,
                                     EFI_HPC_PADDING_ATTRIBUTES* Attributes) {
  if (HpcState == nullptr || Padding == nullptr || Attributes == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  ResetBridgeSearchMemo();  // the enumerator may have written bus numbers since the last request
  UINT8* list = static_cast<UINT8*>(AllocateBuffer(kPaddingDescriptorListBytes));
  if (list == nullptr) return EFI_OUT_OF_RESOURCES;
  *Padding = list;

  CHAR16* pathText = DevicePathToText(HpcDevicePath);
  if (pathText == nullptr) {
    // The caller sees an error status and would not free an answer it was
    // never given: take the list back rather than leak it.
    *Padding = nullptr;
    FreeBuffer(list);
    return EFI_OUT_OF_RESOURCES;
  }
  HpcAddressKey key = ClassifyRootBridge(pathText, HpcPciAddress);
  FreeBuffer(pathText);
  RecordRequest(HpcPciAddress, key);

  PaddingValues values = PaddingFor(HpcDevicePath, key);
  FillPaddingDescriptorList(list, values, ReadPmem64BitEnable());
  RecordAnswer(list, kPaddingDescriptorListBytes);
  *Attributes = EfiPaddingPciBus;
  *HpcState = kAnsweredHpcState;
  return EFI_SUCCESS;
}
