/*
 * Gathers blocks as separate byte vectors and joins them behind a table header in Build, which
 * fills in the length and count fields last. A length therefore replaces whatever SetBlockBytes
 * put at that offset. Block numbers are positions in insertion order and stay valid, since blocks
 * are never removed.
 */
#include "sim/platform/config_block_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "include/platform_layouts.h"
#include "sim/platform/byte_writer.h"

namespace {

constexpr size_t kLargestLength = 0xFFFF;  // TableLength and BlockLength are 16 bits

}  // namespace

size_t ConfigBlockTableBuilder::AddBlock(const EFI_GUID& guid, size_t size) {
  // The lower bound makes room for the GUID copied below; the upper one lets Build store the size
  // in 16 bits without loss.
  if (size < kConfigBlockHeaderBytes || size > kLargestLength) {
    throw std::length_error("a config block holds 24 to 65535 bytes");
  }
  Block block{std::vector<uint8_t>(size, 0), std::nullopt};
  std::memcpy(block.bytes.data() + kConfigBlockGuidOffset, &guid, sizeof(EFI_GUID));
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
  std::vector<uint8_t> table(kConfigBlockTableHeaderBytes, 0);
  for (const Block& block : blocks_) {
    size_t start = table.size();
    table.insert(table.end(), block.bytes.begin(), block.bytes.end());
    // An override changes only the field: the block's bytes are all kept, and the next block
    // starts right after them.
    Put16(table, start + kConfigBlockLengthOffset,
          block.lengthOverride.value_or(static_cast<uint16_t>(block.bytes.size())));
  }
  // A larger table is allowed only with an overridden TableLength, as its true size would be cut
  // to 16 bits.
  if (table.size() > kLargestLength && !tableLength_) {
    throw std::length_error("a config-block table holds at most 65535 bytes");
  }
  Put16(table, kConfigBlockTableLengthOffset,
        tableLength_.value_or(static_cast<uint16_t>(table.size())));
  Put16(table, kConfigBlockCountOffset,
        blockCount_.value_or(static_cast<uint16_t>(blocks_.size())));
  return table;
}
