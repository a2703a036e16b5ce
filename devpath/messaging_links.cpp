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
constexpr CHAR16 kParityLetters[] = {u'D', u'N', u'E', u'O', u'M', u'S'};
constexpr UINTN kParityLetterCount = sizeof(kParityLetters) / sizeof(kParityLetters[0]);
constexpr CHAR16 kUnknownParityLetter = u'x';

// Stop bits by their code, each closing the text.
constexpr const CHAR16* kStopBitsTexts[] = {u"D)", u"1)", u"1.5)", u"2)"};
constexpr UINTN kStopBitsTextCount = sizeof(kStopBitsTexts) / sizeof(kStopBitsTexts[0]);
constexpr const CHAR16* kUnknownStopBitsText = u"x)";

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
    AppendText(buffer, u"Uart(DEFAULT,");
  } else {
    AppendText(buffer, u"Uart(%ld,", baudRate);
  }
  if (dataBits == 0) {
    AppendText(buffer, u"DEFAULT,");
  } else {
    AppendText(buffer, u"%d,", dataBits);
  }
  AppendText(buffer, u"%c,",
             parity < kParityLetterCount ? kParityLetters[parity] : kUnknownParityLetter);
  AppendText(buffer, u"%s",
             stopBits < kStopBitsTextCount ? kStopBitsTexts[stopBits] : kUnknownStopBitsText);
}

void I2oText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, u"I2O(0x%x)", ReadUint32(node, kI2oTid));
}

void BluetoothText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, u"Bluetooth(");
  AppendHexBytes(buffer, node, kBluetoothAddress, kBluetoothAddressBytes);
  AppendText(buffer, u")");
}

// The SSID ends at its first zero byte or after all 32 bytes.
void WifiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const NodeText ssid = NarrowTextInNode(node, kWifiSsid, kWifiSsidBytes);
  AppendText(buffer, u"Wi-Fi(%.*a)", ssid.Characters, ssid.Text);
}

void BluetoothLeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, u"BluetoothLE(");
  AppendHexBytes(buffer, node, kBluetoothAddress, kBluetoothAddressBytes);
  AppendText(buffer, u",0x%02x)", ReadUint8(node, kBluetoothLeAddressType));
}
