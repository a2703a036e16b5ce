#include "topology/bridge_probe.h"

namespace {

constexpr UINT16 kDeviceIdOffset = 0x02;
constexpr UINT16 kAbsentDeviceId = 0xFFFF;
constexpr UINT16 kBaseClassOffset = 0x0B;
constexpr UINT8 kBridgeBaseClass = 0x06;
constexpr UINT16 kSubClassOffset = 0x0A;
constexpr UINT8 kPciToPciSubClass = 0x04;

}  // namespace

FunctionProbe ProbeFunction(ConfigAddress function) {
  if (ReadConfig16(function, kDeviceIdOffset) == kAbsentDeviceId) return FunctionProbe::Absent;
  // The sub-class is read only for a bridge device.
  if (ReadConfig8(function, kBaseClassOffset) != kBridgeBaseClass) return FunctionProbe::Other;
  if (ReadConfig8(function, kSubClassOffset) != kPciToPciSubClass) return FunctionProbe::Other;
  return FunctionProbe::Bridge;
}
