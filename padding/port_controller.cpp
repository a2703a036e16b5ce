#include "padding/port_controller.h"

#include "handoff/hob_list.h"
#include "include/byte_access.h"
#include "include/pi_hob.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"

namespace {

// A hand-off entry matches when its controller is present and switched on
// and it hangs on the root port of this kind and number. An entry that lies
// past the HOB's stated length never matches.
bool HandOffEntryMatches(const UINT8* hob, UINT8 entry, const UINT8* setup, UINT8 portIndex,
                         RootPortKind kind) {
  UINTN offset = kHandOffEntriesOffset + entry * kHandOffEntryBytes;
  // Entry 1 starts at byte 64, so the stated length must be at least 67 before its fields are
  // read.
  if (ReadUint16(hob, kHobLengthOffset) < offset + kHandOffEntryReadBytes) return false;
  const UINT8* fields = hob + offset;
  // Port numbers count from 1 and portIndex from 0; a number of 0 wraps to 255.
  UINT8 portNumberIndex = static_cast<UINT8>(fields[kHandOffRootPortNumberOffset] - 1);
  return fields[kHandOffPresentOffset] == kHandOffPresent &&
         fields[kHandOffPortKindOffset] == kind &&
         setup[kSetupControllerEnableOffset + entry] == kSetupSwitchOn &&
         portNumberIndex == portIndex;
}

UINT8 FindEnabledIntegratedPort(const UINT8* setup, UINT8 portIndex) {
  // The answer is portIndex itself when its switch is on; an index past the last port finds
  // nothing.
  for (UINT8 port = 0; port < kIntegratedRootPortCount; ++port) {
    if (setup[kSetupIntegratedPortEnableOffset + port] == kSetupSwitchOn && port == portIndex) {
      return port;
    }
  }
  return kNoPortController;
}

}  // namespace

UINT8 FindHandOffController(const UINT8* hob, const UINT8* setup, UINT8 portIndex,
                            RootPortKind kind) {
  if (hob == nullptr) return kNoPortController;
  for (UINT8 entry = 0; entry < kHandOffEntryCount; ++entry) {
    if (HandOffEntryMatches(hob, entry, setup, portIndex, kind)) return entry;
  }
  return kNoPortController;
}

UINT8 FindPortController(const UINT8* setup, UINT8 portIndex, RootPortKind kind) {
  switch (kind) {
    case PchPort:
    case SaPort:
      return FindHandOffController(FindGuidHob(kControllerHandOffHobGuid), setup, portIndex, kind);
    case IntegratedPort:
      return FindEnabledIntegratedPort(setup, portIndex);
    default:
      return kNoPortController;
  }
}
