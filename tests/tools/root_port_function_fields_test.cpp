// The PCH root ports' function fields in the chipset registers, as the
// platform file and the importer lay them: one 4-bit field per port, four
// ports a register, the neighbours untouched.
#include "tools/platform/root_port_function_fields.h"

#include <gtest/gtest.h>

namespace {

TEST(RootPortFunctionFields, ReadsEachPortsFieldFromItsRegister) {
  ChipsetSpec chipset;
  chipset.rootPortFunctionRegister = {0x3210, 0xFEDC, 0, 0, 0, 0x7000};
  const std::pair<size_t, uint32_t> fields[] = {{0, 0},   {1, 1}, {3, 3},  {4, 0xC},
                                                {7, 0xF}, {8, 0}, {23, 7}, {22, 0}};
  for (const auto& [port, field] : fields) {
    EXPECT_EQ(RootPortFunctionField(chipset, port), field) << "port " << port;
  }
}

TEST(RootPortFunctionFields, SettingAFieldLeavesTheOthersAndKeepsFourBits) {
  ChipsetSpec chipset;
  chipset.rootPortFunctionRegister = {0x3210, 0x3210, 0x3210, 0x3210, 0x3210, 0x3210};
  SetRootPortFunctionField(&chipset, 5, 0x7);
  SetRootPortFunctionField(&chipset, 23, 0xF);
  SetRootPortFunctionField(&chipset, 0, 0x1A);  // only the low four bits fit the field
  EXPECT_EQ(chipset.rootPortFunctionRegister[0], 0x321Au);
  EXPECT_EQ(chipset.rootPortFunctionRegister[1], 0x3270u);
  EXPECT_EQ(chipset.rootPortFunctionRegister[5], 0xF210u);
  for (size_t r : {2, 3, 4}) EXPECT_EQ(chipset.rootPortFunctionRegister[r], 0x3210u);
}

}  // namespace
