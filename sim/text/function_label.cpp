/*
 * Formats a PCI function's address as text; PortText and FunctionLabel both build on FunctionText,
 * so their addresses match.
 */
#include "sim/text/function_label.h"

#include <cstdio>

#include "sim/text/escaped_text.h"

std::string FunctionText(uint8_t bus, uint8_t device, uint8_t function) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X:%02X.%X", bus, device, function);
  return text;
}

std::string PortText(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function) {
  std::string text = FunctionText(bus, device, function);
  if (rootBridge == 0) return text;
  char bridge[8];
  // Root bridge 1 with 00:1C.4 gives 0001:00:1C.4.
  std::snprintf(bridge, sizeof bridge, "%04X:", rootBridge);
  return bridge + text;
}

std::string FunctionLabel(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                          const std::string& name) {
  // The bridge is decimal here: bridge 10 reads 10, but 000A in PortText.
  std::string label =
      "root bridge " + std::to_string(rootBridge) + ", " + FunctionText(bus, device, function);
  if (!name.empty()) label += " " + QuotedText(name);
  return label;
}
