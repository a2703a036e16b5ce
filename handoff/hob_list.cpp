#include "handoff/hob_list.h"

#include "firmware/firmware_tables.h"
#include "handoff/handoff_state.h"
#include "include/byte_access.h"
#include "include/pi_hob.h"

namespace {

// A HOB list is a few hundred HOBs at most; a list without an end HOB stops
// here instead of running through memory.
constexpr UINTN kMaxHobsWalked = 8192;
constexpr UINTN kHobHeaderBytes = sizeof(EFI_HOB_GENERIC_HEADER);

UINT16 HobLengthOf(const UINT8* hob) { return ReadUint16(hob, kHobLengthOffset); }

bool IsGuidHobNamed(const UINT8* hob, const EFI_GUID& guid) {
  return ReadUint16(hob, kHobTypeOffset) == EFI_HOB_TYPE_GUID_EXTENSION &&
         HobLengthOf(hob) >= kGuidHobDataOffset && GuidsEqual(hob + kGuidHobNameOffset, &guid);
}

}  // namespace

const VOID* LocateHobList() {
  if (gHandOff.HobList != nullptr) return gHandOff.HobList;
  const EFI_SYSTEM_TABLE* systemTable = gFirmware.SystemTable;
  // Before the tables are recorded there is no list to find.
  if (systemTable == nullptr || systemTable->ConfigurationTable == nullptr) return nullptr;
  for (UINTN i = 0; i < systemTable->NumberOfTableEntries; ++i) {
    const EFI_CONFIGURATION_TABLE& entry = systemTable->ConfigurationTable[i];
    if (GuidsEqual(&entry.VendorGuid, &EFI_HOB_LIST_GUID)) {
      gHandOff.HobList = entry.VendorTable;
      return gHandOff.HobList;
    }
  }
  return nullptr;
}

const UINT8* FindGuidHob(const EFI_GUID& guid) {
  const UINT8* hob = static_cast<const UINT8*>(LocateHobList());
  if (hob == nullptr) return nullptr;
  for (UINTN walked = 0; walked < kMaxHobsWalked; ++walked) {
    if (ReadUint16(hob, kHobTypeOffset) == EFI_HOB_TYPE_END_OF_HOB_LIST) return nullptr;
    UINT16 length = HobLengthOf(hob);
    // A length below the header would stall or misalign the walk: the list
    // is taken to end here.
    if (length < kHobHeaderBytes) return nullptr;
    if (IsGuidHobNamed(hob, guid)) return hob;
    hob += length;
  }
  return nullptr;
}

bool HobHolds(const UINT8* hob, UINTN offset, UINTN width) {
  return offset + width <= HobLengthOf(hob);
}

UINT8 ReadHobByte(const UINT8* hob, UINTN offset) {
  return HobHolds(hob, offset, 1) ? ReadUint8(hob, offset) : 0;
}
