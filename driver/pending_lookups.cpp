// PENDING: placeholder definitions so that every folder links while its owner builds
// the real ones; each owner deletes its part, and this file goes when empty.
#include "driver/config_block.h"
#include "driver/hob_list.h"
#include "driver/integrated_ports.h"
#include "driver/pch_root_ports.h"
#include "include/efi_status.h"

const VOID* LocateHobList() { return nullptr; }
const UINT8* FindGuidHob(const EFI_GUID&) { return nullptr; }
EFI_STATUS FindConfigBlock(const VOID*, const EFI_GUID&, const UINT8**) { return EFI_NOT_FOUND; }
void ApplyIntegratedPortOverride() {}
EFI_STATUS FindIntegratedRootPort(UINTN, UINTN, UINTN, UINTN*) { return EFI_UNSUPPORTED; }
UINT8 ReadPchGeneration() { return kPchGenerationUnknown; }
EFI_STATUS ResolvePchRootPort(UINTN, UINTN*, UINTN*) { return EFI_INVALID_PARAMETER; }
