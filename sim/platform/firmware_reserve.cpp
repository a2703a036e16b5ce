/*
 * Turns the configuration bytes dumped from a PCI-to-PCI bridge into the sizes its firmware set
 * aside. ReadFirmwareReserve checks the buffer's length and the header's kind first, because the
 * window helpers take a bare pointer and cannot check bounds themselves. Each helper rebuilds a
 * base and a limit from the registers and leaves the size to WindowBytes, so a closed window
 * counts as 0 everywhere.
 */
#include "sim/platform/firmware_reserve.h"

#include "include/byte_access.h"
#include "include/pci_registers.h"

namespace {

using namespace pci;

constexpr uint64_t kLast32BitAddress = 0xFFFFFFFF;

// The registers hold only the upper address bits, so limit is the start of the last granule and
// one granule is added. With a 1 MiB granule, base 0x90000000 and limit 0x90100000 give 2 MiB;
// equal values give 1 MiB, and only a base above the limit means closed.
uint64_t WindowBytes(uint64_t base, uint64_t limit, uint64_t granule) {
  return base > limit ? 0 : limit - base + granule;
}

uint64_t IoWindowBytes(const uint8_t* config) {
  uint64_t base = static_cast<uint64_t>(config[kIoBase] & kIoWindowAddressMask) << kIoWindowShift;
  uint64_t limit = static_cast<uint64_t>(config[kIoLimit] & kIoWindowAddressMask) << kIoWindowShift;
  // The upper halves count only when the base register announces 32-bit addressing; otherwise the
  // window stays within 16 bits.
  if ((config[kIoBase] & kIoWindowAddressingMask) == kIoWindowAddressing32) {
    base |= uint64_t{ReadUint16(config, kIoBaseUpper16)} << 16;
    limit |= uint64_t{ReadUint16(config, kIoLimitUpper16)} << 16;
  }
  return WindowBytes(base, limit, kIoWindowGranule);
}

// The window's bytes; *limitOut receives its last address when it is open.
uint64_t MemoryWindowBytes(const uint8_t* config, UINT16 baseOffset, UINT16 limitOffset,
                           UINT16 upperBaseOffset, UINT16 upperLimitOffset,
                           uint64_t* limitOut = nullptr) {
  uint16_t baseRegister = ReadUint16(config, baseOffset);
  uint16_t limitRegister = ReadUint16(config, limitOffset);
  uint64_t base = uint64_t{static_cast<uint16_t>(baseRegister & kMemoryWindowAddressMask)}
                  << kMemoryWindowShift;
  uint64_t limit = uint64_t{static_cast<uint16_t>(limitRegister & kMemoryWindowAddressMask)}
                   << kMemoryWindowShift;
  // Offset 0 stands for a window without upper registers, as the non-prefetchable one is read.
  if (upperBaseOffset != 0 &&
      (baseRegister & kMemoryWindowAddressingMask) == kMemoryWindowAddressing64) {
    base |= uint64_t{ReadUint32(config, upperBaseOffset)} << 32;
    limit |= uint64_t{ReadUint32(config, upperLimitOffset)} << 32;
  }
  // Filling the granule's low bits gives the last byte's address; a closed window reports 0, which
  // keeps pmemAbove4G false.
  if (limitOut != nullptr) *limitOut = base > limit ? 0 : limit + (kMemoryWindowGranule - 1);
  return WindowBytes(base, limit, kMemoryWindowGranule);
}

}  // namespace

bool ReadFirmwareReserve(const std::vector<uint8_t>& config, FirmwareReserve* reserve) {
  if (config.size() < kStandardHeaderBytes) return false;
  const uint8_t* bytes = config.data();
  bool bridge = bytes[kBaseClass] == kBridgeBaseClass && bytes[kSubClass] == kPciToPciSubClass &&
                (bytes[kHeaderType] & kHeaderLayoutMask) == kHeaderLayoutBridge;
  uint8_t secondary = bytes[kSecondaryBus], subordinate = bytes[kSubordinateBus];
  if (!bridge || secondary == 0) return false;
  FirmwareReserve result;
  // Both ends count: secondary 2 and subordinate 5 give 4 buses.
  result.busNumbers = subordinate >= secondary ? uint64_t{subordinate} - secondary + 1 : 0;
  result.memBytes = MemoryWindowBytes(bytes, kMemoryBase, kMemoryLimit, 0, 0);
  uint64_t pmemLimit = 0;
  result.pmemBytes =
      MemoryWindowBytes(bytes, kPrefetchableMemoryBase, kPrefetchableMemoryLimit,
                        kPrefetchableBaseUpper32, kPrefetchableLimitUpper32, &pmemLimit);
  result.pmemAbove4G = pmemLimit > kLast32BitAddress;
  result.ioBytes = IoWindowBytes(bytes);
  *reserve = result;
  return true;
}
