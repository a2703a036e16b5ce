/*
 * Builds 256 bytes of configuration space for one function, starting from zeros. A dumped 64-byte
 * header is copied if there is one; otherwise identity and, for a bridge, bus numbers and windows
 * are encoded from the parsed text. The capability list is written last on both paths, because it
 * changes the status register and the capability pointer that the earlier steps may have filled.
 * Whatever the text does not give stays zero.
 */
#include "tools/lspci/config_synthesis.h"

#include "include/byte_access.h"
#include "include/pci_registers.h"
#include "sim/platform/byte_writer.h"
#include "tools/lspci/lspci_hex.h"

namespace {

using namespace pci;

constexpr uint8_t kClassShift = 8;  // of the 16-bit class: base class in the high byte
// A PCI Express capability needs kPciExpressCapabilityBytes below 0x100.
constexpr uint16_t kLastPciExpressOffset = kHexStandardBytes - kPciExpressCapabilityBytes;

// A class given by the text decides alone, even when bus numbers are present. Bus numbers count as
// evidence only when the class is missing.
bool IsBridge(const LspciText& text) {
  if (text.hasClass) return text.classCode == kPciToPciClass;
  return text.hasBusNumbers;
}

uint8_t HeaderLayout(const LspciText& text) {
  if (IsBridge(text)) return kHeaderLayoutBridge;
  if (text.hasClass && text.classCode == kCardBusClass) return kHeaderLayoutCardBus;
  return kHeaderLayoutEndpoint;
}

// A bridge known only by its bus numbers still gets the PCI-to-PCI class, so that its class and
// its header type agree. Class 0x0604 is split into base class 0x06 and subclass 0x04.
void PutIdentity(const LspciText& text, bool multiFunction, std::vector<uint8_t>& config) {
  if (text.hasIds) Put16(config, kVendorId, text.vendorId);
  if (text.hasDeviceId) Put16(config, kDeviceId, text.deviceId);
  if (text.hasRevision) Put8(config, kRevisionId, text.revision);
  uint16_t classCode = text.hasClass ? text.classCode : (IsBridge(text) ? kPciToPciClass : 0);
  Put8(config, kBaseClass, static_cast<uint8_t>(classCode >> kClassShift));
  Put8(config, kSubClass, static_cast<uint8_t>(classCode));
  if (text.hasProgrammingInterface) Put8(config, kProgrammingInterface, text.programmingInterface);
  uint8_t headerType = HeaderLayout(text);
  // Enumerators look at this bit in function 0 to decide whether to probe functions 1 to 7.
  if (multiFunction) headerType |= kHeaderMultiFunction;
  Put8(config, kHeaderType, headerType);
}

// The registers keep only address bits 12 to 15 in their high nibble: base 0x3000 gives 0x30, and
// limit 0x3fff also gives 0x30, as the low 12 bits of a limit are implied to be ones. The low
// nibble carries the addressing type.
void PutIoWindow(const LspciWindow& window, std::vector<uint8_t>& config) {
  // A closed window is a base above its limit.
  uint64_t base = window.enabled ? window.base : kIoWindowGranule;
  uint64_t limit = window.enabled ? window.limit : 0;
  uint8_t addressing = window.wide ? kIoWindowAddressing32 : 0;
  Put8(config, kIoBase,
       static_cast<uint8_t>(((base >> kIoWindowShift) & kIoWindowAddressMask) | addressing));
  Put8(config, kIoLimit,
       static_cast<uint8_t>(((limit >> kIoWindowShift) & kIoWindowAddressMask) | addressing));
  if (window.wide) {
    Put16(config, kIoBaseUpper16, static_cast<uint16_t>(base >> 16));
    Put16(config, kIoLimitUpper16, static_cast<uint16_t>(limit >> 16));
  }
}

// Encodes either memory window. A base of 0x90100000 gives 0x9010 and a limit of 0x902fffff gives
// 0x9020, the low 20 bits of the limit being implied ones. An upperBaseOffset of 0 means that the
// window has no upper registers, so it is written as 32-bit whatever the text says.
void PutMemoryWindow(const LspciWindow& window, uint16_t baseOffset, uint16_t limitOffset,
                     uint16_t upperBaseOffset, uint16_t upperLimitOffset,
                     std::vector<uint8_t>& config) {
  uint64_t base = window.enabled ? window.base : kMemoryWindowGranule;
  uint64_t limit = window.enabled ? window.limit : 0;
  bool wide = window.wide && upperBaseOffset != 0;
  uint16_t addressing = wide ? kMemoryWindowAddressing64 : 0;
  Put16(config, baseOffset,
        static_cast<uint16_t>(((base >> kMemoryWindowShift) & kMemoryWindowAddressMask) |
                              addressing));
  Put16(config, limitOffset,
        static_cast<uint16_t>(((limit >> kMemoryWindowShift) & kMemoryWindowAddressMask) |
                              addressing));
  if (wide) {
    Put32(config, upperBaseOffset, static_cast<uint32_t>(base >> 32));
    Put32(config, upperLimitOffset, static_cast<uint32_t>(limit >> 32));
  }
}

void PutBridge(const LspciText& text, std::vector<uint8_t>& config) {
  if (text.hasBusNumbers) {
    Put8(config, kPrimaryBus, text.primaryBus);
    Put8(config, kSecondaryBus, text.secondaryBus);
    Put8(config, kSubordinateBus, text.subordinateBus);
  }
  // A window without its line is closed: lspci leaves out the line of a
  // closed window, and never omits an open one.
  PutIoWindow(text.ioWindow, config);
  // The non-prefetchable window has no upper halves in a bridge header, hence the two zero
  // offsets.
  PutMemoryWindow(text.memoryWindow, kMemoryBase, kMemoryLimit, 0, 0, config);
  PutMemoryWindow(text.prefetchableWindow, kPrefetchableMemoryBase, kPrefetchableMemoryLimit,
                  kPrefetchableBaseUpper32, kPrefetchableLimitUpper32, config);
}

// The capability list holds the PCI Express capability alone, where lspci
// saw it when that place can hold it, else at the first capability offset.
void PutCapabilityList(const LspciText& text, std::vector<uint8_t>& config) {
  // A CardBus header keeps its capability pointer at 0x14, the other layouts at 0x34.
  uint16_t pointer = HeaderLayout(text) == kHeaderLayoutCardBus ? kCardBusCapabilitiesPointer
                                                                : kCapabilitiesPointer;
  // The status is read back so that the other bits of a dumped header survive; only the capability
  // list bit changes.
  uint16_t status = ReadUint16(config.data(), kStatus);
  if (!text.hasPciExpress) {
    Put16(config, kStatus, static_cast<uint16_t>(status & ~kStatusCapabilitiesList));
    Put8(config, pointer, 0);
    return;
  }
  uint16_t cap = text.pciExpressOffset;
  // The offset must be a multiple of 4 and leave the whole structure below 0x100. An offset such
  // as 0x42 is moved to the first capability offset.
  if (cap < kFirstCapabilityOffset || cap > kLastPciExpressOffset || (cap & 3) != 0) {
    cap = kFirstCapabilityOffset;
  }
  Put16(config, kStatus, static_cast<uint16_t>(status | kStatusCapabilitiesList));
  Put8(config, pointer, static_cast<uint8_t>(cap));
  Put8(config, static_cast<uint16_t>(cap + kCapabilityId), kCapabilityIdPciExpress);
  Put8(config, static_cast<uint16_t>(cap + kCapabilityNext), 0);
  // Version 2, port type 4 (root port) and an implemented slot pack to 0x0142.
  uint16_t capabilities =
      static_cast<uint16_t>((text.pciExpressVersion & kCapabilityVersionMask) |
                            ((text.portType & kPortTypeMask) << kPortTypeShift) |
                            (text.slotImplemented ? kSlotImplemented : 0));
  Put16(config, static_cast<uint16_t>(cap + kPciExpressCapabilities), capabilities);
  // The port number fills the top byte, so port 5 gives 0x05000000; widening it first keeps the
  // shift unsigned.
  if (text.hasLinkCapabilities) {
    Put32(config, static_cast<uint16_t>(cap + kLinkCapabilities),
          uint32_t{text.portNumber} << kLinkPortNumberShift);
  }
  // Only the hot-plug bit is set; the other slot capability fields, such as the slot number, read
  // as zero.
  if (text.hotPlugCapable) {
    Put32(config, static_cast<uint16_t>(cap + kSlotCapabilities), kSlotHotPlugCapable);
  }
}

}  // namespace

std::vector<uint8_t> SynthesiseConfig(const LspciText& text, const std::vector<uint8_t>& header,
                                      bool multiFunction) {
  std::vector<uint8_t> config(kHexStandardBytes, 0);
  // A shorter header, or an empty one, is ignored as a whole. A copied header brings its own
  // header type, so multiFunction has no effect on that path.
  if (header.size() >= kHexHeaderBytes) {
    std::copy(header.begin(), header.begin() + kHexHeaderBytes, config.begin());
  } else {
    PutIdentity(text, multiFunction, config);
    if (IsBridge(text)) PutBridge(text, config);
  }
  PutCapabilityList(text, config);
  return config;
}
