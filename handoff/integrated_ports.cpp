#include "handoff/integrated_ports.h"

#include "handoff/handoff_state.h"
#include "handoff/hob_list.h"
#include "include/byte_access.h"
#include "include/efi_status.h"
#include "include/platform_interfaces.h"

namespace {

// IntegratedPortConfigHob fields, counted from the HOB's first header byte.
constexpr UINTN kValidOffset = 24;
constexpr UINT8 kValidBit = 0x01;
constexpr UINTN kFunctionWordOffset = 44;
constexpr UINTN kFunctionWordBytes = 4;
constexpr UINT32 kFunctionFieldBits = 3;
constexpr UINT32 kFunctionMask = 0x7;
constexpr UINTN kEnableOffset = 48;  // one byte per port, non-zero = enabled
constexpr UINTN kOverrideBytes = kEnableOffset + kIntegratedRootPortCount;

// The configuration HOB when it carries its function word, else null: a HOB
// cut short before it tells no port's function.
const UINT8* FindConfigHobWithFunctions() {
  const UINT8* hob = FindGuidHob(kIntegratedPortConfigHobGuid);
  if (hob == nullptr || !HobHolds(hob, kFunctionWordOffset, kFunctionWordBytes)) return nullptr;
  return hob;
}

UINT8 HobFunctionOf(const UINT8* hob, UINTN port) {
  UINT32 word = ReadUint32(hob, kFunctionWordOffset);
  return static_cast<UINT8>((word >> (kFunctionFieldBits * port)) & kFunctionMask);
}

bool HobEnables(const UINT8* hob, UINTN port) {
  return ReadHobByte(hob, kEnableOffset + port) != 0;
}

}  // namespace

void ApplyIntegratedPortOverride() {
  const UINT8* hob = FindGuidHob(kIntegratedPortConfigHobGuid);
  if (hob == nullptr || (ReadHobByte(hob, kValidOffset) & kValidBit) == 0) return;
  // A HOB marked valid but cut short is not trusted to rewrite the table.
  if (!HobHolds(hob, kValidOffset, kOverrideBytes - kValidOffset)) return;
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
    const IntegratedRootPortRow& row = gHandOff.IntegratedRootPortTable[port];
    if (bus != row.Bus || device != row.Device) continue;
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
  if (gHandOff.IntegratedTableOverridden) {
    if (row.Enabled != 1) return EFI_NOT_FOUND;
    *device = row.Device;
    *function = row.Function;
    return EFI_SUCCESS;
  }
  // Without the override the HOB's own numbers and enables decide, whatever
  // its valid bit says.
  const UINT8* hob = FindConfigHobWithFunctions();
  if (hob == nullptr || !HobEnables(hob, port)) return EFI_NOT_FOUND;
  *device = row.Device;
  *function = HobFunctionOf(hob, port);
  return EFI_SUCCESS;
}
