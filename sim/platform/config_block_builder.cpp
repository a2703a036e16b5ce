#include "sim/platform/config_block_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr size_t kTableLengthOffset = 2;
constexpr size_t kBlockCountOffset = 30;
constexpr size_t kBlockLengthOffset = 2;
constexpr size_t kBlockGuidOffset = 8;

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

size_t ConfigBlockTableBuilder::AddBlock(const EFI_GUID& guid, size_t size) {
  if (size < kBlockHeaderBytes || size > 0xFFFF) {
    throw std::length_error("a config block holds 24 to 65535 bytes");
  }
  Block block{std::vector<uint8_t>(size, 0), std::nullopt};
  std::memcpy(block.bytes.data() + kBlockGuidOffset, &guid, sizeof(EFI_GUID));
  blocks_.push_back(std::move(block));
  return blocks_.size() - 1;
}

void ConfigBlockTableBuilder::SetBlockBytes(size_t block, size_t offset,
                                            const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t>& target = blocks_.at(block).bytes;
  if (offset + bytes.size() > target.size()) throw std::out_of_range("past the block's end");
  std::copy(bytes.begin(), bytes.end(), target.begin() + static_cast<std::ptrdiff_t>(offset));
}

void ConfigBlockTableBuilder::OverrideBlockLength(size_t block, uint16_t length) {
  blocks_.at(block).lengthOverride = length;
}

std::vector<uint8_t> ConfigBlockTableBuilder::Build() const {
  std::vector<uint8_t> table(kTableHeaderBytes, 0);
  for (const Block& block : blocks_) {
    size_t start = table.size();
    table.insert(table.end(), block.bytes.begin(), block.bytes.end());
    Put16(table, start + kBlockLengthOffset,
          block.lengthOverride.value_or(static_cast<uint16_t>(block.bytes.size())));
  }
  if (table.size() > 0xFFFF && !tableLength_) {
    throw std::length_error("a config-block table holds at most 65535 bytes");
  }
  Put16(table, kTableLengthOffset, tableLength_.value_or(static_cast<uint16_t>(table.size())));
  Put16(table, kBlockCountOffset, blockCount_.value_or(static_cast<uint16_t>(blocks_.size())));
  return table;
}
