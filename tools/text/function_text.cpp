#include "tools/text/function_text.h"

#include "tools/text/hex_text.h"

std::string FunctionText(uint8_t bus, uint8_t device, uint8_t function) {
  return HexText(bus, 2, HexPrefix::None) + ":" + HexText(device, 2, HexPrefix::None) + "." +
         HexText(function, 1, HexPrefix::None);
}

std::string PortText(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function) {
  std::string text = FunctionText(bus, device, function);
  if (rootBridge == 0) return text;
  return HexText(rootBridge, 4, HexPrefix::None) + ":" + text;
}
