// The hand-off lookups as freshly loaded on an empty simulated machine, with
// the system table recorded so that they run without the entry point.
#pragma once

#include <gtest/gtest.h>

#include "firmware/firmware_tables.h"
#include "handoff/handoff_state.h"
#include "include/efi_status.h"
#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/machine.h"
#include "sim/platform/platform.h"
#include "sim/platform/platform_firmware.h"
#include "topology/topology_state.h"

inline void ResetHandOffFloor() {
  ResetSimulatedMachine();
  RestoreFirmwareLoadState();
  RestoreTopologyLoadState();
  RestoreHandOffLoadState();
  RecordSystemTable(Firmware().SystemTable());
}

class HandOffTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetHandOffFloor(); }
};
