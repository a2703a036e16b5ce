/*
 * Prints a booted machine's configuration space as lspci-style text. The report supplies only the
 * tree and the addresses; each byte is read from the simulated hardware at the time of writing, so
 * that hardware must still hold the state the boot left. Each function becomes one record of
 * header line, hex lines and a blank line.
 */
#include "tools/lspci/config_dump.h"

#include <ostream>

#include "include/pci_registers.h"
#include "sim/hardware/hardware.h"
#include "tools/lspci/lspci_hex.h"
#include "tools/lspci/lspci_text.h"
#include "tools/text/hex_text.h"

namespace {

void WriteFunction(const BootNodeReport& node, std::ostream& out) {
  const SimHardware& hw = Hardware();
  auto peek = [&](size_t offset) {
    return hw.PeekConfig8(node.rootBridge, node.bus, node.device, node.function,
                          static_cast<uint16_t>(offset));
  };
  // A header line as lspci -n writes it; lspci -F needs text after the
  // address.
  unsigned classCode = static_cast<unsigned>(peek(pci::kBaseClass) << 8 | peek(pci::kSubClass));
  LspciAddress address;
  address.domain = node.rootBridge;
  address.bus = node.bus;
  address.device = node.device;
  address.function = node.function;
  // The domain is written even when it is 0.
  out << AddressText(address, true) << " Class "
      << HexText(classCode, 4, HexPrefix::None, HexCase::Lower) << ": hpcpad simulated function\n";
  // Offsets below 0x100 have two digits, those above three.
  for (size_t offset = 0; offset < SimHardware::kFunctionBytes; offset += kHexBytesPerLine) {
    uint8_t bytes[kHexBytesPerLine];
    for (size_t i = 0; i < kHexBytesPerLine; ++i) bytes[i] = peek(offset + i);
    // Offset 0x10 is written as "10: " and 0x100 as "100: ".
    out << HexText(offset, offset < kHexStandardBytes ? 2 : 3, HexPrefix::None, HexCase::Lower)
        << ": " << HexBytesText(bytes, kHexBytesPerLine, " ", HexCase::Lower) << "\n";
  }
  // The blank line ends this function's record.
  out << "\n";
}

// A bridge comes before the functions behind it, depth first.
void WriteSubtree(const BootNodeReport& node, std::ostream& out) {
  WriteFunction(node, out);
  for (const BootNodeReport& child : node.children) WriteSubtree(child, out);
}

}  // namespace

void WriteConfigDump(const BootReport& report, std::ostream& out) {
  for (const std::vector<BootNodeReport>& nodes : report.rootBridges) {
    for (const BootNodeReport& node : nodes) WriteSubtree(node, out);
  }
}
