/*
 * Converts the three setup variables between named fields and stored bytes, in both directions.
 * Each builder fills a zeroed image of the described length with the fields, lays the raw patches
 * on top and moves the bytes out; each reader picks the same fields from the same offset
 * constants. A field added to a builder therefore needs its twin in the reader, or a variable read
 * back loses it. StoreSetupVariables runs the builders for the variables a platform has and hands
 * their bytes to the simulated firmware.
 */
#include "sim/platform/setup_variables.h"

#include <array>
#include <utility>

#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "sim/firmware/firmware.h"
#include "sim/platform/byte_writer.h"

namespace {

// A variable image of its stored length; writes past that length are
// dropped, as the store would not hold them.
class VariableImage {
 public:
  explicit VariableImage(uint32_t size) : bytes_(size, 0) {}

  void Put(size_t offset, uint8_t value) { Put8(bytes_, offset, value); }
  template <size_t N>
  void PutArray8(size_t offset, const std::array<uint8_t, N>& values) {
    for (size_t i = 0; i < N; ++i) Put8(bytes_, offset + i, values[i]);
  }
  template <size_t N>
  void PutArray16(size_t offset, const std::array<uint16_t, N>& values) {
    // Elements are two bytes apart, so values[3] goes to offset + 6.
    for (size_t i = 0; i < N; ++i) Put16(bytes_, offset + 2 * i, values[i]);
  }
  // Patches are applied in list order, so where two overlap the later one wins.
  void Overlay(const std::vector<RawBytesSpec>& raw) {
    for (const RawBytesSpec& patch : raw) {
      for (size_t i = 0; i < patch.bytes.size(); ++i) {
        // The sum is formed in 64 bits, so an offset near the top of a 32-bit range cannot wrap
        // round and overwrite the variable's first bytes.
        Put8(bytes_, uint64_t{patch.offset} + i, patch.bytes[i]);
      }
    }
  }
  // Moves the bytes out of the image, so this must be the last call on it.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// A variable's data read field by field; bytes past its end read as 0.
class VariableData {
 public:
  // Keeps a reference, not a copy: the vector must outlive this object.
  explicit VariableData(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  uint8_t Get(size_t offset) const { return offset < bytes_.size() ? bytes_[offset] : 0; }
  template <size_t N>
  void GetArray8(size_t offset, std::array<uint8_t, N>* values) const {
    for (size_t i = 0; i < N; ++i) (*values)[i] = Get(offset + i);
  }
  template <size_t N>
  void GetArray16(size_t offset, std::array<uint16_t, N>* values) const {
    // The low byte comes first: 0x34 followed by 0x12 gives 0x1234. Each half is checked against
    // the end by itself, so data that stops between them gives 0x0034.
    for (size_t i = 0; i < N; ++i) {
      (*values)[i] = static_cast<uint16_t>(Get(offset + 2 * i) | Get(offset + 2 * i + 1) << 8);
    }
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

}  // namespace

std::vector<uint8_t> BuildPchSetup(const PchSetupSpec& described) {
  VariableImage image(described.size);
  image.PutArray8(kPchSetupRootPortHotPlugOffset, described.rootPortHotPlug);
  image.PutArray8(kPchSetupPortBusCountOffset, described.portBusCount);
  image.PutArray16(kPchSetupPortMemSizeMbOffset, described.portMemSizeMb);
  image.PutArray8(kPchSetupPortIoSizeKbOffset, described.portIoSizeKb);
  // Applied after the named fields, so a raw patch that covers a field replaces its value.
  image.Overlay(described.raw);
  return image.Take();
}

std::vector<uint8_t> BuildSaSetup(const SaSetupSpec& described) {
  VariableImage image(described.size);
  image.PutArray8(kSaSetupPortBusCountOffset, described.portBusCount);
  image.PutArray16(kSaSetupPortMemSizeMbOffset, described.portMemSizeMb);
  image.PutArray8(kSaSetupPortIoSizeKbOffset, described.portIoSizeKb);
  image.Put(kSaSetupPmem64BitEnableOffset, described.pmem64BitEnable);
  image.Overlay(described.raw);
  return image.Take();
}

std::vector<uint8_t> BuildSetup(const SetupSpec& described) {
  VariableImage image(described.size);
  image.Put(kSetupControllerOverrideEnableOffset, described.controllerOverrideEnable);
  image.Put(kSetupIntegratedOverrideEnableOffset, described.integratedOverrideEnable);
  image.PutArray8(kSetupControllerEnableOffset, described.controllerEnable);
  image.PutArray8(kSetupIntegratedPortEnableOffset, described.integratedPortEnable);
  image.Put(kSetupPaddingOverrideMasterOffset, described.paddingOverrideMaster);
  image.Overlay(described.raw);
  return image.Take();
}

PchSetupSpec ReadPchSetup(const std::vector<uint8_t>& data) {
  VariableData fields(data);
  PchSetupSpec described;
  // Set even for empty data, which gives a present record of size 0 whose named fields are all 0.
  described.present = true;
  described.size = static_cast<uint32_t>(data.size());
  fields.GetArray8(kPchSetupRootPortHotPlugOffset, &described.rootPortHotPlug);
  fields.GetArray8(kPchSetupPortBusCountOffset, &described.portBusCount);
  fields.GetArray16(kPchSetupPortMemSizeMbOffset, &described.portMemSizeMb);
  fields.GetArray8(kPchSetupPortIoSizeKbOffset, &described.portIoSizeKb);
  // With raw left empty, building from this record gives the same length back, but zeros in the
  // bytes no field names.
  return described;
}

SaSetupSpec ReadSaSetup(const std::vector<uint8_t>& data) {
  VariableData fields(data);
  SaSetupSpec described;
  described.present = true;
  described.size = static_cast<uint32_t>(data.size());
  fields.GetArray8(kSaSetupPortBusCountOffset, &described.portBusCount);
  fields.GetArray16(kSaSetupPortMemSizeMbOffset, &described.portMemSizeMb);
  fields.GetArray8(kSaSetupPortIoSizeKbOffset, &described.portIoSizeKb);
  described.pmem64BitEnable = fields.Get(kSaSetupPmem64BitEnableOffset);
  return described;
}

SetupSpec ReadSetup(const std::vector<uint8_t>& data) {
  VariableData fields(data);
  SetupSpec described;
  described.present = true;
  described.size = static_cast<uint32_t>(data.size());
  described.controllerOverrideEnable = fields.Get(kSetupControllerOverrideEnableOffset);
  described.integratedOverrideEnable = fields.Get(kSetupIntegratedOverrideEnableOffset);
  fields.GetArray8(kSetupControllerEnableOffset, &described.controllerEnable);
  fields.GetArray8(kSetupIntegratedPortEnableOffset, &described.integratedPortEnable);
  described.paddingOverrideMaster = fields.Get(kSetupPaddingOverrideMasterOffset);
  return described;
}

void StoreSetupVariables(const PlatformSpec& platform) {
  SimFirmware& firmware = Firmware();
  // An absent variable is skipped, neither stored empty nor deleted, so one the firmware already
  // holds under that name stays as it was.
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
