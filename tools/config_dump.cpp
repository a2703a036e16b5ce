/*
 * Writes the configuration space of the functions in a boot report as text in the layout of lspci
 * -xxxx. The report supplies only the tree and the addresses; the bytes are peeked from the shared
 * simulated hardware while writing. The dump must therefore be taken before that hardware is reset
 * or booted again. Each bridge is followed by its children, depth first.
 */
#include "tools/config_dump.h"

#include <cstdio>
#include <ostream>

#include "include/pci_registers.h"
#include "sim/hardware/hardware.h"

namespace {

constexpr size_t kBytesPerLine = 16;
constexpr size_t kStandardBytes = 256;  // offsets below have two digits, above three

void WriteFunction(const BootNodeReport& node, std::ostream& out) {
  const SimHardware& hw = Hardware();
  // Large enough for both uses: a row takes at most four characters of offset and 16 times three
  // for the bytes, 52 in all.
  char line[80];
  // A header line as lspci -n writes it; lspci -F needs text after the
  // address.
  unsigned classCode = static_cast<unsigned>(
      hw.PeekConfig8(node.rootBridge, node.bus, node.device, node.function, pci::kBaseClass) << 8 |
      hw.PeekConfig8(node.rootBridge, node.bus, node.device, node.function, pci::kSubClass));
  // The class is the base class byte above the subclass byte: 06 and 04, a PCI bridge, print as
  // 0604.
  std::snprintf(line, sizeof line, "%04x:%02x:%02x.%u Class %04x: hpcpad simulated function\n",
                node.rootBridge, node.bus, node.device, node.function, classCode);
  out << line;
  for (size_t offset = 0; offset < SimHardware::kFunctionBytes; offset += kBytesPerLine) {
    // The offset's width changes at 256: f0: is followed by 100:.
    int at =
        std::snprintf(line, sizeof line, offset < kStandardBytes ? "%02zx:" : "%03zx:", offset);
    for (size_t i = 0; i < kBytesPerLine; ++i) {
      at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), " %02x",
                          hw.PeekConfig8(node.rootBridge, node.bus, node.device, node.function,
                                         static_cast<uint16_t>(offset + i)));
    }
    out << line << "\n";
  }
  // The blank line separates this function's block from the next.
  out << "\n";
}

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
