#include "tools/package/firmware_volume.h"

#include <cstring>

#include "include/byte_access.h"
#include "include/pi_firmware_file.h"
#include "include/pi_firmware_volume.h"
#include "sim/platform/byte_writer.h"
#include "tools/text/hex_text.h"
#include "tools/text/refusal.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "PI layouts are little-endian, and the tool copies them as the host lays them out");

namespace {

constexpr uint8_t kErasedByte = 0xFF;  // erase polarity 1

constexpr uint32_t kVolumeAttributes = EFI_FVB2_READ_ENABLED_CAP | EFI_FVB2_READ_STATUS |
                                       EFI_FVB2_MEMORY_MAPPED | EFI_FVB2_ERASE_POLARITY |
                                       EFI_FVB2_ALIGNMENT_8;

// The header, one block map entry and the terminating entry.
constexpr size_t kHeaderLength =
    sizeof(EFI_FIRMWARE_VOLUME_HEADER) + 2 * sizeof(EFI_FV_BLOCK_MAP_ENTRY);
static_assert(kHeaderLength % kFvFileAlignment == 0, "the first file follows the header");
static_assert(kHeaderLength <= 0xFFFF, "HeaderLength is 16 bits");

uint64_t RoundUp(uint64_t value, uint64_t unit) { return (value + unit - 1) / unit * unit; }

// The word that makes the header's 16-bit little-endian words and itself sum to 0.
uint16_t Checksum16(const uint8_t* bytes, size_t count) {
  uint16_t sum = 0;
  for (size_t i = 0; i + 1 < count; i += 2) {
    sum = static_cast<uint16_t>(sum + ReadUint16(bytes, i));
  }
  return static_cast<uint16_t>(0x10000 - sum);
}

}  // namespace

bool BuildFirmwareVolume(const std::vector<uint8_t>& file, std::vector<uint8_t>* volume,
                         std::string* error) {
  if (file.size() < sizeof(EFI_FFS_FILE_HEADER)) {
    return Refuse(
        error, "a firmware file of " + HexText(file.size()) + " bytes is shorter than its header");
  }
  uint64_t length = RoundUp(kHeaderLength + uint64_t{file.size()}, kFvBlockSize);
  std::vector<uint8_t> bytes(length, kErasedByte);

  EFI_FIRMWARE_VOLUME_HEADER header{};
  header.FileSystemGuid = EFI_FIRMWARE_FILE_SYSTEM2_GUID;
  header.FvLength = length;
  header.Signature = EFI_FVH_SIGNATURE;
  header.Attributes = kVolumeAttributes;
  header.HeaderLength = static_cast<uint16_t>(kHeaderLength);
  header.Revision = EFI_FVH_REVISION;
  EFI_FV_BLOCK_MAP_ENTRY blockMap[2] = {
      {static_cast<uint32_t>(length / kFvBlockSize), kFvBlockSize}, {0, 0}};
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, blockMap, sizeof blockMap);
  Put16(bytes, offsetof(EFI_FIRMWARE_VOLUME_HEADER, Checksum),
        Checksum16(bytes.data(), kHeaderLength));

  std::memcpy(bytes.data() + kHeaderLength, file.data(), file.size());
  uint8_t& state = bytes[kHeaderLength + offsetof(EFI_FFS_FILE_HEADER, State)];
  state = static_cast<uint8_t>(~state);
  *volume = std::move(bytes);
  return true;
}
