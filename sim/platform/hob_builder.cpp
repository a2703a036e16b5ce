/*
 * Appends HOBs to one flat byte vector, where each HOB's length leads a reader to the next. GUID
 * HOBs are padded and then take the same path as raw ones, which are not checked.
 */
#include "sim/platform/hob_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "include/pi_hob.h"
#include "sim/platform/byte_writer.h"

namespace {

constexpr size_t kHobAlignment = 8;
constexpr size_t kMaxHobBytes = 0xFFFF;  // HobLength is 16 bits

std::vector<uint8_t> GenericHeader(uint16_t type, size_t length) {
  std::vector<uint8_t> hob(length, 0);
  Put16(hob, kHobTypeOffset, type);
  Put16(hob, kHobLengthOffset, static_cast<uint16_t>(length));
  return hob;
}

}  // namespace

HobListBuilder& HobListBuilder::AddGuidHob(const EFI_GUID& name, const std::vector<uint8_t>& data) {
  size_t length = kGuidHobDataOffset + data.size();
  // Rounds up to the alignment: 5 data bytes make 24 + 5 = 29, stored as 32.
  length = (length + kHobAlignment - 1) / kHobAlignment * kHobAlignment;
  // Checked after rounding and before the header casts the length to 16 bits.
  if (length > kMaxHobBytes) throw std::length_error("a HOB holds at most 65535 bytes");
  std::vector<uint8_t> hob = GenericHeader(EFI_HOB_TYPE_GUID_EXTENSION, length);
  std::memcpy(hob.data() + kGuidHobNameOffset, &name, sizeof(EFI_GUID));
  std::copy(data.begin(), data.end(), hob.begin() + kGuidHobDataOffset);
  return AddRawHob(hob);
}

HobListBuilder& HobListBuilder::AddRawHob(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Closes a copy, so more HOBs can be added and the list built again.
std::vector<uint8_t> HobListBuilder::Build() const {
  std::vector<uint8_t> list = bytes_;
  std::vector<uint8_t> end =
      GenericHeader(EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(EFI_HOB_GENERIC_HEADER));
  list.insert(list.end(), end.begin(), end.end());
  return list;
}
