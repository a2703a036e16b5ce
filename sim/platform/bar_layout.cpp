/*
 * Turns BAR descriptions into register values and writable-bit masks in the simulated hardware, so
 * that writing all ones to a BAR and reading it back shows its size. Both public entry points
 * share one helper: it checks the whole list with BarsProblem, lays each BAR, gathers the
 * registers they take in a bit mask, and clears the registers left over. Bridges then get their
 * window registers, either zeroed or with the values already there. For the registers laid here,
 * the value and the mask must agree, since the mask alone decides which bits software can change
 * later.
 */
#include "sim/platform/bar_layout.h"

#include "include/pci_registers.h"
#include "sim/hardware/hardware.h"

namespace {

using namespace pci;

// The low four bits of a memory BAR hold flags, so a smaller size could not be expressed in its
// address bits.
constexpr uint64_t kMinMemoryBar = 16;
// With 2 GiB only bit 31 of the register is still an address bit; 4 GiB would leave none.
constexpr uint64_t kMaxMemory32Bar = uint64_t{1} << 31;
constexpr uint64_t kMaxMemory64Bar = uint64_t{1} << 63;
constexpr uint64_t kMinIoBar = 4;
constexpr uint64_t kMaxIoBar = 256;  // the largest I/O BAR PCI allows
constexpr uint32_t kAllBits = 0xFFFFFFFF;

bool IsPowerOfTwo(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

uint32_t BarCount(PciKind kind) {
  return kind == PciKind::Endpoint ? kEndpointBarCount : kBridgeBarCount;
}

// The upper half of a 64-bit BAR sits in the next register, so bounds checks and usage masks must
// count both.
uint32_t RegistersTaken(const BarSpec& bar) { return bar.kind == BarKind::Memory64 ? 2 : 1; }

std::string SizeProblem(const BarSpec& bar) {
  uint64_t min = bar.kind == BarKind::Io ? kMinIoBar : kMinMemoryBar;
  uint64_t max = bar.kind == BarKind::Io         ? kMaxIoBar
                 : bar.kind == BarKind::Memory32 ? kMaxMemory32Bar
                                                 : kMaxMemory64Bar;
  // Refuses 0 as well. LayBar takes its address mask from size - 1, which is one unbroken run of
  // bits only for a power of two: 24 would give 23, binary 10111, and leave a hole in the mask.
  if (!IsPowerOfTwo(bar.size)) return "size " + std::to_string(bar.size) + " is not a power of two";
  if (bar.size < min || bar.size > max) {
    return "size " + std::to_string(bar.size) + " is outside " + std::to_string(min) + ".." +
           std::to_string(max) + " bytes";
  }
  return {};
}

// The flag bits a BAR reads back with, below its address bits.
uint32_t BarFlags(const BarSpec& bar) {
  // Returns before the memory flags, whose bit positions mean address bits in an I/O BAR.
  if (bar.kind == BarKind::Io) return kBarIoSpace;
  uint32_t flags = bar.kind == BarKind::Memory64 ? kBarMemoryType64 : 0;
  return bar.prefetchable ? flags | kBarPrefetchable : flags;
}

// Expects a BAR that BarsProblem accepted: neither the size nor the index is checked again here.
void LayBar(uint8_t rb, uint8_t bus, const PciNodeSpec& node, const BarSpec& bar) {
  SimHardware& hw = Hardware();
  uint16_t offset = BarOffset(bar.index);
  // A size of 0x10000 gives 0xFFFFFFFFFFFF0000, so the low register accepts writes only in
  // 0xFFFF0000 and a sizing probe finds 64 KiB.
  uint64_t addressBits = ~(bar.size - 1);
  uint32_t flagMask = bar.kind == BarKind::Io ? ~kBarIoAddressMask : ~kBarMemoryAddressMask;
  hw.WriteConfig32(rb, bus, node.device, node.function, offset, BarFlags(bar));
  hw.SetWritableBits(rb, bus, node.device, node.function, offset,
                     static_cast<uint32_t>(addressBits) & ~flagMask);
  // The mask carries on into the upper register. For 8 GiB (0x200000000) the low register has no
  // writable bits at all and the upper one gets 0xFFFFFFFE, so the size shows only when both
  // halves are read.
  if (bar.kind == BarKind::Memory64) {
    uint16_t upper = static_cast<uint16_t>(offset + kBaseAddressBytes);
    hw.WriteConfig32(rb, bus, node.device, node.function, upper, 0);
    hw.SetWritableBits(rb, bus, node.device, node.function, upper,
                       static_cast<uint32_t>(addressBits >> 32));
  }
}

// Every BAR register of the header that no BAR uses reads as zero and keeps
// zero when written, as an unimplemented BAR does.
void LayUnusedBars(uint8_t rb, uint8_t bus, const PciNodeSpec& node, uint32_t used) {
  // Bit i of used stands for BAR register i. The upper half of a 64-bit BAR must be marked too, or
  // this loop would wipe the mask LayBar just gave it.
  for (uint32_t i = 0; i < BarCount(node.kind); ++i) {
    if ((used & (1u << i)) != 0) continue;
    uint16_t offset = BarOffset(static_cast<uint8_t>(i));
    Hardware().WriteConfig32(rb, bus, node.device, node.function, offset, 0);
    Hardware().SetWritableBits(rb, bus, node.device, node.function, offset, 0);
  }
}

// Window registers with their addressing bits read-only; keepValues leaves
// what is there (a dumped function's firmware windows) instead of zeros.
void LayWindows(uint8_t rb, uint8_t bus, const PciNodeSpec& node, bool keepValues = false) {
  SimHardware& hw = Hardware();
  // This branch writes no values, only masks, so the registers must already hold their contents.
  if (keepValues) {
    uint8_t dev = node.device, fn = node.function;
    // The addressing bits in the prefetchable base tell whether the upper 32-bit registers are
    // implemented. If they are not, those registers become read-only below and keep what they
    // hold.
    bool wide = (hw.PeekConfig8(rb, bus, dev, fn, kPrefetchableMemoryBase) &
                 kMemoryWindowAddressingMask) == kMemoryWindowAddressing64;
    for (uint16_t offset :
         {kMemoryBase, kMemoryLimit, kPrefetchableMemoryBase, kPrefetchableMemoryLimit}) {
      hw.SetWritableBits(rb, bus, dev, fn, offset, kMemoryWindowAddressMask, 16);
    }
    for (uint16_t offset : {kPrefetchableBaseUpper32, kPrefetchableLimitUpper32}) {
      hw.SetWritableBits(rb, bus, dev, fn, offset, wide ? kAllBits : 0);
    }
    for (uint16_t offset : {kIoBase, kIoLimit}) {
      hw.SetWritableBits(rb, bus, dev, fn, offset, kIoWindowAddressMask, 8);
    }
    return;
  }
  uint8_t dev = node.device, fn = node.function;
  // Goes into both base and limit. The address mask leaves these bits out, so software can read
  // the window's width but not change it.
  uint8_t prefetchableAddressing = node.prefetchable64 ? kMemoryWindowAddressing64 : 0;
  for (uint16_t offset : {kMemoryBase, kMemoryLimit}) {
    hw.WriteConfig16(rb, bus, dev, fn, offset, 0);
    hw.SetWritableBits(rb, bus, dev, fn, offset, kMemoryWindowAddressMask, 16);
  }
  for (uint16_t offset : {kPrefetchableMemoryBase, kPrefetchableMemoryLimit}) {
    hw.WriteConfig16(rb, bus, dev, fn, offset, prefetchableAddressing);
    hw.SetWritableBits(rb, bus, dev, fn, offset, kMemoryWindowAddressMask, 16);
  }
  for (uint16_t offset : {kPrefetchableBaseUpper32, kPrefetchableLimitUpper32}) {
    hw.WriteConfig32(rb, bus, dev, fn, offset, 0);
    hw.SetWritableBits(rb, bus, dev, fn, offset, node.prefetchable64 ? kAllBits : 0);
  }
  for (uint16_t offset : {kIoBase, kIoLimit}) {
    hw.WriteConfig8(rb, bus, dev, fn, offset, 0);
    hw.SetWritableBits(rb, bus, dev, fn, offset, kIoWindowAddressMask, 8);
  }
  // The I/O base and limit were laid with addressing bits 0, meaning 16-bit I/O, so their upper
  // halves are fixed at zero.
  for (uint16_t offset : {kIoBaseUpper16, kIoLimitUpper16}) {
    hw.WriteConfig16(rb, bus, dev, fn, offset, 0);
    hw.SetWritableBits(rb, bus, dev, fn, offset, 0, 16);
  }
}

}  // namespace

// Registers are 4 bytes apart from 0x10, so index 2 lies at 0x18. The index is not checked.
uint16_t BarOffset(uint8_t index) {
  return static_cast<uint16_t>(kBaseAddress0 + index * kBaseAddressBytes);
}

// Reports the first problem in list order, prefixed with the BAR's index. The kind decides how
// many registers exist: six for an endpoint, two for a bridge.
std::string BarsProblem(const std::vector<BarSpec>& bars, PciKind kind) {
  uint32_t taken = 0;
  for (const BarSpec& bar : bars) {
    std::string where = "BAR " + std::to_string(bar.index) + ": ";
    // Must come before the shift below, which a large index would push past 32 bits. A 64-bit BAR
    // at index 5 of an endpoint needs 5 + 2 = 7 registers and is refused.
    if (bar.index + RegistersTaken(bar) > BarCount(kind)) {
      return where +
             (bar.kind == BarKind::Memory64 ? "a 64-bit BAR at this index runs past "
                                            : "the index is past ") +
             "the " + std::to_string(BarCount(kind)) + " BAR registers of this function";
    }
    // One bit for each register taken: a 64-bit BAR at index 2 gives 3 << 2 = binary 1100,
    // registers 2 and 3.
    uint32_t registers = ((1u << RegistersTaken(bar)) - 1) << bar.index;
    if ((taken & registers) != 0) return where + "its register is already used by another BAR";
    taken |= registers;
    if (bar.kind == BarKind::Io && bar.prefetchable) return where + "I/O is never prefetchable";
    std::string size = SizeProblem(bar);
    if (!size.empty()) return where + size;
  }
  return {};
}

namespace {

// keepWindowValues: a bridge's window registers keep what is there (a dumped
// function's firmware windows) instead of zeros.
void LayBarsAndWindowsOf(uint8_t rootBridge, uint8_t bus, const PciNodeSpec& node,
                         bool keepWindowValues) {
  uint32_t used = 0;
  // One refused BAR drops the whole list. used then stays 0 and every BAR register is laid as
  // unimplemented.
  if (BarsProblem(node.bars, node.kind).empty()) {
    for (const BarSpec& bar : node.bars) {
      LayBar(rootBridge, bus, node, bar);
      used |= ((1u << RegistersTaken(bar)) - 1) << bar.index;
    }
  }
  LayUnusedBars(rootBridge, bus, node, used);
  if (node.kind != PciKind::Endpoint) LayWindows(rootBridge, bus, node, keepWindowValues);
}

}  // namespace

void LayBarsAndWindows(uint8_t rootBridge, uint8_t bus, const PciNodeSpec& node) {
  LayBarsAndWindowsOf(rootBridge, bus, node, false);
}

// The dumped bytes must be in the hardware before this call, because the window width is read from
// them. BAR registers are still overwritten from node.
void LayDumpedBarsAndWindows(uint8_t rootBridge, uint8_t bus, const PciNodeSpec& node) {
  LayBarsAndWindowsOf(rootBridge, bus, node, true);
}
