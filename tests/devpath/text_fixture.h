// A fresh simulated firmware for each test, a conversion that hands back the
// text as 8-bit characters and releases it, and a check that nothing leaked.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "devpath/device_path_to_text.h"
#include "firmware/firmware_tables.h"
#include "firmware/memory.h"
#include "sim/firmware/firmware.h"
#include "sim/platform/machine.h"
#include "tests/devpath/node_bytes.h"

class DevicePathTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSimulatedMachine();
    RestoreFirmwareLoadState();
    RecordSystemTable(Firmware().SystemTable());
  }

  void TearDown() override {
    EXPECT_TRUE(Firmware().Pool().Live().empty()) << "pool buffers left behind";
    EXPECT_TRUE(Firmware().Pool().BadFrees().empty()) << "frees of buffers never handed out";
  }

  // The text of path, or nullopt for a null result. Characters outside 8-bit
  // ASCII show as '?', which no expected text holds.
  static std::optional<std::string> TextOf(const node_bytes::Bytes& path) {
    CHAR16* text = DevicePathToText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data()));
    if (text == nullptr) return std::nullopt;
    std::string narrow;
    for (const CHAR16* c = text; *c != 0; ++c) narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    FreeBuffer(text);
    return narrow;
  }

  // The text of one node alone on a path.
  static std::optional<std::string> NodeText(const node_bytes::Bytes& node) {
    return TextOf(node_bytes::Path({node}));
  }
};

// One row of a table of node texts: a node alone on a path and its text.
struct NodeTextCase {
  const char* name;
  node_bytes::Bytes node;
  std::string text;
};

inline void PrintTo(const NodeTextCase& c, std::ostream* os) { *os << c.name; }

inline std::string CaseName(const ::testing::TestParamInfo<NodeTextCase>& info) {
  return info.param.name;
}

// The fixture of a table of node texts.
class NodeTextTableTest : public DevicePathTextTest,
                          public ::testing::WithParamInterface<NodeTextCase> {};
