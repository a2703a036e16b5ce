// DevicePathToText on paths as firmware meets them: root ports, USB and NVMe
// boot devices, a network boot path, a serial console and a graphics output.
// Reports nodes converted per second (End Entire not counted).
#include <benchmark/benchmark.h>

#include <string>

#include "devpath/device_path_to_text.h"
#include "firmware/firmware_tables.h"
#include "firmware/memory.h"
#include "sim/boot/session.h"
#include "sim/firmware/firmware.h"
#include "tests/devpath/node_bytes.h"

namespace {

using namespace node_bytes;

// Builds sample device paths as raw bytes and times their conversion to text. Each maker returns
// the bytes with a hand-written node count. ConvertPath, registered once per maker, converts the
// path once untimed to check it and label the run, then repeats the conversion in the timed loop.
// The count turns iterations into the node rate, so it must match the list given to Path.
struct BenchPath {
  Bytes bytes;
  int nodes;
};

Bytes UsbNode(uint8_t port, uint8_t interface) { return Node(3, 5, {port, interface}); }

BenchPath RootPort() { return {Path({PciRootNode(0), PciNode(0x1C, 0), PciNode(0, 0)}), 3}; }

BenchPath UsbStick() {
  return {Path({PciRootNode(0), PciNode(0x14, 0), UsbNode(3, 0), UsbNode(1, 0)}), 4};
}

BenchPath NvmeBootFile() {
  Bytes nvme = Node(3, 23, Cat({U32(1), {1, 2, 3, 4, 5, 6, 7, 8}}));
  Bytes partition = Node(4, 1,
                         Cat({U32(1), U64(2048), U64(1048576),
                              Guid("0FC63DAF-8483-4772-8E79-3D69D8477DE4"), U8(2), U8(2)}));
  Bytes file = Node(4, 4, Wide(u"\\EFI\\BOOT\\BOOTX64.EFI"));
  return {Path({PciRootNode(0), PciNode(0x1D, 0), PciNode(0, 0), nvme, partition, file}), 6};
}

BenchPath NetworkBoot() {
  Bytes mac = Node(3, 11, Cat({{0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC}, Zeros(26), U8(1)}));
  Bytes ipv4 = Node(
      3, 12, Cat({{0, 0, 0, 0}, {192, 168, 0, 1}, U16(68), U16(67), U16(17), U8(0), Zeros(8)}));
  return {Path({PciRootNode(0), PciNode(0x1C, 4), PciNode(0, 0), mac, ipv4}), 5};
}

BenchPath SerialConsole() {
  Bytes uart = Node(3, 14, Cat({U32(0), U64(115200), U8(8), U8(1), U8(1)}));
  Bytes pcAnsi = Node(3, 10, Guid("E0C14753-F9BE-11D2-9A0C-0090273FC14D"));
  // 0x050141D0 splits into product 0x0501 and the PNP vendor 0x41D0, which AcpiText shows as
  // Serial(0x0).
  return {Path({PciRootNode(0), PciNode(0x1F, 0), AcpiNode(0x050141D0, 0), uart, pcAnsi}), 5};
}

BenchPath GraphicsOutput() {
  // The HID's product is 0x0A08 and the UID is 0, so AcpiExtendedText takes its PcieRoot branch
  // and prints the UID string instead of the number: PcieRoot(PCI0).
  Bytes expanded = Node(
      2, 2, Cat({U32(0x0A0841D0), U32(0), U32(0x0A0341D0), Ascii(""), Ascii("PCI0"), Ascii("")}));
  Bytes adr = Node(2, 3, U32(0x80010100));
  return {Path({expanded, PciNode(2, 0), adr}), 3};
}

void ConvertPath(benchmark::State& state, BenchPath (*make)()) {
  ResetSimulation();
  // The converter's pool buffers need boot services, so the table is recorded after the reset and
  // before the first conversion.
  RecordSystemTable(Firmware().SystemTable());
  BenchPath path = make();
  const auto* node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.bytes.data());
  CHAR16* first = DevicePathToText(node);
  if (first == nullptr) {
    state.SkipWithError("the path gives no text");
    return;
  }
  std::string label;
  // Narrowing keeps only the low byte, which loses nothing while the texts are ASCII.
  for (const CHAR16* c = first; *c != 0; ++c) label += static_cast<char>(*c);
  FreeBuffer(first);
  state.SetLabel(label);
  for (auto _ : state) {
    CHAR16* text = DevicePathToText(node);
    benchmark::DoNotOptimize(text);
    // Released in every pass, so the time covers the allocations and frees, and memory does not
    // grow with the iterations.
    FreeBuffer(text);
  }
  // Total nodes divided by elapsed time: 1000 iterations of a 3-node path count as 3000 nodes.
  state.counters["nodes"] = benchmark::Counter(static_cast<double>(state.iterations()) * path.nodes,
                                               benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(ConvertPath, RootPort, RootPort);
BENCHMARK_CAPTURE(ConvertPath, UsbStick, UsbStick);
BENCHMARK_CAPTURE(ConvertPath, NvmeBootFile, NvmeBootFile);
BENCHMARK_CAPTURE(ConvertPath, NetworkBoot, NetworkBoot);
BENCHMARK_CAPTURE(ConvertPath, SerialConsole, SerialConsole);
BENCHMARK_CAPTURE(ConvertPath, GraphicsOutput, GraphicsOutput);

}  // namespace

BENCHMARK_MAIN();
