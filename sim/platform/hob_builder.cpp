#include "sim/platform/hob_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr size_t kTypeOffset = 0;
constexpr size_t kLengthOffset = 2;
constexpr size_t kNameOffset = 8;
constexpr size_t kHobAlignment = 8;
constexpr size_t kMaxHobBytes = 0xFFFF;

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

std::vector<uint8_t> GenericHeader(uint16_t type, size_t length) {
  std::vector<uint8_t> hob(length, 0);
  Put16(hob, kTypeOffset, type);
  Put16(hob, kLengthOffset, static_cast<uint16_t>(length));
  return hob;
}

}  // namespace

HobListBuilder& HobListBuilder::AddGuidHob(const EFI_GUID& name, const std::vector<uint8_t>& data) {
  size_t length = kGuidHeaderBytes + data.size();
  length = (length + kHobAlignment - 1) / kHobAlignment * kHobAlignment;
  if (length > kMaxHobBytes) throw std::length_error("a HOB holds at most 65535 bytes");
  std::vector<uint8_t> hob = GenericHeader(kGuidExtensionType, length);
  std::memcpy(hob.data() + kNameOffset, &name, sizeof(EFI_GUID));
  std::copy(data.begin(), data.end(), hob.begin() + kGuidHeaderBytes);
  return AddRawHob(hob);
}

HobListBuilder& HobListBuilder::AddRawHob(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<uint8_t> HobListBuilder::Build() const {
  std::vector<uint8_t> list = bytes_;
  std::vector<uint8_t> end = GenericHeader(kEndOfListType, kGenericHeaderBytes);
  list.insert(list.end(), end.begin(), end.end());
  return list;
}
