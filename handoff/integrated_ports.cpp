#include "handoff/integrated_ports.h"

#include "handoff/handoff_state.h"
#include "handoff/hob_list.h"
#include "include/byte_access.h"
#include "include/efi_status.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"

namespace {

// The bytes the override takes, from the valid byte to the last enable byte.
constexpr UINTN kOverrideBytes = kIntegratedConfigHobBytes - kIntegratedConfigValidOffset;

// The configuration HOB when it carries its function word, else null: a HOB
// cut short before it tells no port's function.
const UINT8* FindConfigHobWithFunctions() {
  const UINT8* hob = FindGuidHob(kIntegratedPortConfigHobGuid);
  if (hob == nullptr ||
      !HobHolds(hob, kIntegratedConfigFunctionWordOffset, kIntegratedConfigFunctionWordBytes))
    return nullptr;
  return hob;
}

UINT8 HobFunctionOf(const UINT8* hob, UINTN port) {
  UINT32 word = ReadUint32(hob, kIntegratedConfigFunctionWordOffset);
  return static_cast<UINT8>((word >> (kIntegratedConfigFunctionBits * port)) &
                            kIntegratedConfigFunctionMask);
}

bool HobEnables(const UINT8* hob, UINTN port) {
  return ReadHobByte(hob, kIntegratedConfigEnableOffset + port) != 0;
}

}  // namespace

void ApplyIntegratedPortOverride() {
  // The image is loaded with the table zeroed, which costs no file space;
  // the built-in rows are laid here, at entry.
  for (UINTN port = 0; port < kIntegratedRootPortCount; ++port) {
    gHandOff.IntegratedRootPortTable[port] = kIntegratedRootPortTableAtLoad[port];
  }
  const UINT8* hob = FindGuidHob(kIntegratedPortConfigHobGuid);
  if (hob == nullptr ||
      (ReadHobByte(hob, kIntegratedConfigValidOffset) & kIntegratedConfigValidBit) == 0) {
    return;
  }
  // A HOB marked valid but cut short is not trusted to rewrite the table.
  if (!HobHolds(hob, kIntegratedConfigValidOffset, kOverrideBytes)) return;
  for (UINTN port = 0; port < kIntegratedRootPortCount; ++port) {
    IntegratedRootPortRow& row = gHandOff.IntegratedRootPortTable[port];
    row.Reserved = 0;
    row.Function = HobFunctionOf(hob, port);
    row.Enabled = HobEnables(hob, port) ? 1 : 0;
  }
  gHandOff.IntegratedTableOverridden = true;
}

EFI_STATUS FindIntegratedRootPort(UINTN bus, UINTN device, UINTN function, UINTN* index) {
  const UINT8* hob = nullptr;
  if (!gHandOff.IntegratedTableOverridden) {
    hob = FindConfigHobWithFunctions();
    if (hob == nullptr) return EFI_UNSUPPORTED;
  }
  for (UINTN port = 0; port < kIntegratedRootPortCount; ++port) {
    // Bus and device never change, so they are read from the built-in
    // rows, which also serve a lookup before the entry laid the table.
    const IntegratedRootPortRow& row = gHandOff.IntegratedRootPortTable[port];
    const IntegratedRootPortRow& place = kIntegratedRootPortTableAtLoad[port];
    if (bus != place.Bus || device != place.Device) continue;
    bool matches = gHandOff.IntegratedTableOverridden ? function == row.Function && row.Enabled == 1
                                                      : function == HobFunctionOf(hob, port);
    if (matches) {
      *index = port;
      return EFI_SUCCESS;
    }
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS LocateIntegratedRootPort(UINTN port, UINTN* device, UINTN* function) {
  if (port >= kIntegratedRootPortCount) return EFI_NOT_FOUND;
  const IntegratedRootPortRow& row = gHandOff.IntegratedRootPortTable[port];
  const UINT8 placeDevice = kIntegratedRootPortTableAtLoad[port].Device;
  if (gHandOff.IntegratedTableOverridden) {
    if (row.Enabled != 1) return EFI_NOT_FOUND;
    *device = placeDevice;
    *function = row.Function;
    return EFI_SUCCESS;
  }
  // Without the override the HOB's own numbers and enables decide, whatever
  // its valid bit says.
  const UINT8* hob = FindConfigHobWithFunctions();
  if (hob == nullptr || !HobEnables(hob, port)) return EFI_NOT_FOUND;
  *device = placeDevice;
  *function = HobFunctionOf(hob, port);
  return EFI_SUCCESS;
}
