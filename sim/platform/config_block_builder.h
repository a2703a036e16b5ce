// Lays out a policy protocol's config-block table byte by byte: the 36-byte
// table header (TableLength, BlockCount) and the blocks one after another,
// each with its BlockLength and BlockGuid.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "include/uefi_base.h"

class ConfigBlockTableBuilder {
 public:
  // Adds a block of size bytes, header included (at least the 24-byte
  // header), named guid, every other byte 0. Returns its number.
  size_t AddBlock(const EFI_GUID& guid, size_t size);

  // Writes bytes into block number block at offset, counted from the block's
  // first header byte. Throws std::out_of_range past the block's end.
  void SetBlockBytes(size_t block, size_t offset, const std::vector<uint8_t>& bytes);

  // Header values written instead of the true ones, for malformed tables.
  void OverrideBlockLength(size_t block, uint16_t length);
  void OverrideTableLength(uint16_t length) { tableLength_ = length; }
  void OverrideBlockCount(uint16_t count) { blockCount_ = count; }

  // The table: header, then every block in order. TableLength is the true
  // size and BlockCount the number of blocks unless overridden.
  std::vector<uint8_t> Build() const;

 private:
  struct Block {
    std::vector<uint8_t> bytes;
    std::optional<uint16_t> lengthOverride;
  };
  std::vector<Block> blocks_;
  std::optional<uint16_t> tableLength_;
  std::optional<uint16_t> blockCount_;
};
