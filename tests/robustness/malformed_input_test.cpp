// Inputs the fuzz targets found mishandled, kept as cases: each names the
// malformed input and the answer the driver gives it now.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/firmware_tables.h"
#include "firmware/memory.h"
#include "include/efi_status.h"
#include "include/hpc_types.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "padding/resource_padding.h"
#include "sim/boot/enumerator.h"
#include "sim/boot/session.h"
#include "sim/firmware/firmware.h"
#include "sim/platform/config_block_builder.h"
#include "sim/platform/platform_firmware.h"
#include "tools/platform/platform_file.h"

namespace {

// The integrated padding block says it is 68 bytes long (records for all four
// ports) but its table ends 40 bytes into it, before record 0 (block bytes 36
// to 43): the record is not there, so the override is not applied and the
// integrated port gets the defaults. Read from beyond the table it was taken
// from whatever followed the table in memory.
TEST(MalformedInput, IntegratedPaddingBlockPastItsTable_GivesNoOverride) {
  ResetSimulation();
  RecordSystemTable(Firmware().SystemTable());
  PlatformSpec platform;
  platform.setup.present = true;
  platform.setup.integratedOverrideEnable = 1;
  platform.setup.paddingOverrideMaster = 1;
  platform.setup.integratedPortEnable = {1, 1, 1, 1};
  platform.integratedPortConfigHob.present = true;
  platform.integratedPortConfigHob.function = {0, 1, 2, 3};
  ApplyPlatformFirmware(platform);

  ConfigBlockTableBuilder table;
  const size_t block = table.AddBlock(kIntegratedPaddingBlockGuid, 40);
  table.OverrideBlockLength(block, kIntegratedPaddingBlockBytes);
  std::vector<uint8_t> bytes = table.Build();
  // What lies after the table in memory: a record that must not be taken.
  const std::vector<uint8_t> beyond = {32, 20, 0x00, 0x01, 0x00, 0x02, 22, 0};
  bytes.insert(bytes.end(), beyond.begin(), beyond.end());
  Firmware().AddProtocol(kIntegratedPortPolicyProtocolGuid, Firmware().KeepBlob(bytes));

  std::vector<uint8_t> path = {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0,    0,    0,
                               0,    0x01, 0x01, 0x06, 0x00, 0,    7,    0x7F, 0xFF, 0x04, 0x00};
  EFI_HPC_STATE state = 0;
  VOID* padding = nullptr;
  EFI_HPC_PADDING_ATTRIBUTES attributes = EfiPaddingPciBus;
  ASSERT_EQ(GetResourcePadding(nullptr, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()),
                               MakeHpcAddressKey(0, 0, 7, 0), &state, &padding, &attributes),
            EFI_SUCCESS);
  ReserveReport reserve;
  std::string problem;
  ASSERT_TRUE(DecodeReserve(static_cast<const uint8_t*>(padding), &reserve, &problem)) << problem;
  // The record beyond the table would have given 32 buses and 256 MiB.
  EXPECT_EQ(reserve.busNumbers, 1u);
  EXPECT_EQ(reserve.memBytes, 0u);
  FreeBuffer(padding);
}

// A key the reader does not know is named in the error line; a key holding a
// line break (written "\n" in the JSON) split that line in two, so the key is
// shown quoted with its escapes, and a long one shortened.
TEST(MalformedInput, PlatformFileUnknownKeyWithLineBreak_ErrorStaysOneLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {R"({"chipset": {"ki\nd": 1}})",
       R"(file: chipset."ki\nd": unknown key (expected one of deviceId, present, )"},
      {R"({"chipset": {"kind": 1}})", "file: chipset.kind: unknown key"},
      {"{\"" + std::string(60, 'k') + "\": 1}",
       "file: \"" + std::string(40, 'k') + "...\": unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PlatformSpec platform;
    std::string error;
    ASSERT_FALSE(ParsePlatformText(c.text, "file", &platform, &error));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

}  // namespace
