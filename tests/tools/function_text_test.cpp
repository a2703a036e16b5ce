// The one name of a PCI function that the report, the notes, the picture and
// --plug share, so that a name copied from one finds the function in another.
#include "tools/text/function_text.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  uint8_t rootBridge, bus, device, function;
  const char* functionText;  // FunctionText, which never shows the root bridge
  const char* portText;      // PortText
};

TEST(FunctionText, NamesBusDeviceFunctionAndTheRootBridgeOnlyForPorts) {
  const NameCase cases[] = {
      {0, 0x00, 0x1C, 4, "00:1C.4", "00:1C.4"},
      {0, 0x3A, 0x00, 0, "3A:00.0", "3A:00.0"},
      {0, 0xFF, 0x1F, 7, "FF:1F.7", "FF:1F.7"},
      {1, 0x07, 0x03, 2, "07:03.2", "0001:07:03.2"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(FunctionText(c.bus, c.device, c.function), c.functionText);
    EXPECT_EQ(PortText(c.rootBridge, c.bus, c.device, c.function), c.portText);
  }
}

}  // namespace
