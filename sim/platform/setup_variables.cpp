#include "sim/platform/setup_variables.h"

#include <array>
#include <utility>

#include "include/platform_interfaces.h"
#include "sim/firmware/firmware.h"

namespace {

// "PchSetup" field offsets.
constexpr uint32_t kPchRootPortHotPlug = 591;
constexpr uint32_t kPchPortBusCount = 1311;
constexpr uint32_t kPchPortMemSizeMb = 1339;
constexpr uint32_t kPchPortIoSizeKb = 1395;

// "SaSetup" field offsets.
constexpr uint32_t kSaPortBusCount = 101;
constexpr uint32_t kSaPortMemSizeMb = 105;
constexpr uint32_t kSaPortIoSizeKb = 113;
constexpr uint32_t kSaPmem64BitEnable = 126;

// "Setup" field offsets.
constexpr uint32_t kControllerOverrideEnable = 1947;
constexpr uint32_t kIntegratedOverrideEnable = 1948;
constexpr uint32_t kControllerEnable = 1960;
constexpr uint32_t kIntegratedPortEnable = 1998;
constexpr uint32_t kPaddingOverrideMaster = 2473;

// A variable image of its stored length; writes past that length are
// dropped, as the store would not hold them.
class VariableImage {
 public:
  explicit VariableImage(uint32_t size) : bytes_(size, 0) {}

  void Put8(uint64_t offset, uint8_t value) {
    if (offset < bytes_.size()) bytes_[offset] = value;
  }
  void Put16(uint64_t offset, uint16_t value) {
    Put8(offset, static_cast<uint8_t>(value));
    Put8(offset + 1, static_cast<uint8_t>(value >> 8));
  }
  template <size_t N>
  void PutArray8(uint32_t offset, const std::array<uint8_t, N>& values) {
    for (size_t i = 0; i < N; ++i) Put8(offset + i, values[i]);
  }
  template <size_t N>
  void PutArray16(uint32_t offset, const std::array<uint16_t, N>& values) {
    for (size_t i = 0; i < N; ++i) Put16(offset + 2 * i, values[i]);
  }
  void Overlay(const std::vector<RawBytesSpec>& raw) {
    for (const RawBytesSpec& patch : raw) {
      for (size_t i = 0; i < patch.bytes.size(); ++i)
        Put8(uint64_t{patch.offset} + i, patch.bytes[i]);
    }
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<uint8_t> BuildPchSetup(const PchSetupSpec& described) {
  VariableImage image(described.size);
  image.PutArray8(kPchRootPortHotPlug, described.rootPortHotPlug);
  image.PutArray8(kPchPortBusCount, described.portBusCount);
  image.PutArray16(kPchPortMemSizeMb, described.portMemSizeMb);
  image.PutArray8(kPchPortIoSizeKb, described.portIoSizeKb);
  image.Overlay(described.raw);
  return image.Take();
}

std::vector<uint8_t> BuildSaSetup(const SaSetupSpec& described) {
  VariableImage image(described.size);
  image.PutArray8(kSaPortBusCount, described.portBusCount);
  image.PutArray16(kSaPortMemSizeMb, described.portMemSizeMb);
  image.PutArray8(kSaPortIoSizeKb, described.portIoSizeKb);
  image.Put8(kSaPmem64BitEnable, described.pmem64BitEnable);
  image.Overlay(described.raw);
  return image.Take();
}

std::vector<uint8_t> BuildSetup(const SetupSpec& described) {
  VariableImage image(described.size);
  image.Put8(kControllerOverrideEnable, described.controllerOverrideEnable);
  image.Put8(kIntegratedOverrideEnable, described.integratedOverrideEnable);
  image.PutArray8(kControllerEnable, described.controllerEnable);
  image.PutArray8(kIntegratedPortEnable, described.integratedPortEnable);
  image.Put8(kPaddingOverrideMaster, described.paddingOverrideMaster);
  image.Overlay(described.raw);
  return image.Take();
}

void StoreSetupVariables(const PlatformSpec& platform) {
  SimFirmware& firmware = Firmware();
  if (platform.pchSetup.present) {
    firmware.SetVariable(kPchSetupName, kPchSetupGuid, BuildPchSetup(platform.pchSetup));
  }
  if (platform.saSetup.present) {
    firmware.SetVariable(kSaSetupName, kSaSetupGuid, BuildSaSetup(platform.saSetup));
  }
  if (platform.setup.present) {
    firmware.SetVariable(kSetupName, kSetupGuid, BuildSetup(platform.setup));
  }
}
