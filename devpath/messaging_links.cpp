// Texts of the serial and wireless link nodes: UART, I2O, Bluetooth, Wi-Fi
// and Bluetooth LE.
#include "devpath/node_formatters.h"
#include "devpath/node_text_pieces.h"
#include "include/byte_access.h"

namespace {

constexpr UINTN kUartBaudRate = 8;   // UINT64
constexpr UINTN kUartDataBits = 16;  // UINT8
constexpr UINTN kUartParity = 17;    // UINT8
constexpr UINTN kUartStopBits = 18;  // UINT8
static_assert(kUartMinimumLength == kUartStopBits + sizeof(UINT8));

// Parity by its code; any code past the table is shown as 'x'.
constexpr CHAR8 kParityLetters[] = {'D', 'N', 'E', 'O', 'M', 'S'};
constexpr UINTN kParityLetterCount = sizeof(kParityLetters) / sizeof(kParityLetters[0]);
constexpr CHAR8 kUnknownParityLetter = 'x';

// Stop bits by their code, each closing the text (held in the table, as a
// pointer in a constant table would need a base relocation).
constexpr CHAR8 kStopBitsTexts[][5] = {"D)", "1)", "1.5)", "2)"};
constexpr UINTN kStopBitsTextCount = sizeof(kStopBitsTexts) / sizeof(kStopBitsTexts[0]);
constexpr const CHAR8* kUnknownStopBitsText = "x)";

constexpr UINTN kI2oTid = 4;  // UINT32
static_assert(kI2oMinimumLength == kI2oTid + sizeof(UINT32));

constexpr UINTN kBluetoothAddress = 4;  // 6 bytes
constexpr UINTN kBluetoothAddressBytes = 6;
constexpr UINTN kBluetoothLeAddressType = 10;  // UINT8
static_assert(kBluetoothMinimumLength == kBluetoothAddress + kBluetoothAddressBytes);
static_assert(kBluetoothLeMinimumLength == kBluetoothLeAddressType + sizeof(UINT8));

constexpr UINTN kWifiSsid = 4;  // 32 bytes, zero-padded
constexpr UINTN kWifiSsidBytes = 32;
static_assert(kWifiMinimumLength == kWifiSsid + kWifiSsidBytes);

}  // namespace

// A zero baud rate or data bits is shown as DEFAULT, a zero parity or stop
// bits as D.
void UartText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINT64 baudRate = ReadUint64(node, kUartBaudRate);
  const UINT8 dataBits = ReadUint8(node, kUartDataBits);
  const UINT8 parity = ReadUint8(node, kUartParity);
  const UINT8 stopBits = ReadUint8(node, kUartStopBits);

  if (baudRate == 0) {
    AppendText(buffer, "Uart(DEFAULT,");
  } else {
    AppendText(buffer, "Uart(%ld,", baudRate);
  }
  if (dataBits == 0) {
    AppendText(buffer, "DEFAULT,");
  } else {
    AppendText(buffer, "%d,", dataBits);
  }
  AppendText(buffer, "%c,",
             parity < kParityLetterCount ? kParityLetters[parity] : kUnknownParityLetter);
  AppendText(buffer, "%a",
             stopBits < kStopBitsTextCount ? kStopBitsTexts[stopBits] : kUnknownStopBitsText);
}

void I2oText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "I2O(0x%x)", ReadUint32(node, kI2oTid));
}

void BluetoothText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Bluetooth(");
  AppendHexBytes(buffer, node, kBluetoothAddress, kBluetoothAddressBytes);
  AppendText(buffer, ")");
}

// The SSID ends at its first zero byte or after all 32 bytes.
void WifiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const NodeText ssid = NarrowTextInNode(node, kWifiSsid, kWifiSsidBytes);
  AppendText(buffer, "Wi-Fi(%.*a)", ssid.Characters, ssid.Text);
}

void BluetoothLeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "BluetoothLE(");
  AppendHexBytes(buffer, node, kBluetoothAddress, kBluetoothAddressBytes);
  AppendText(buffer, ",0x%02x)", ReadUint8(node, kBluetoothLeAddressType));
}
