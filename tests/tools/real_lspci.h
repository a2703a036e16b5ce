// The lspci output of real machines, read from outside the repository
// (../shared/real/lspci beside the source folder, or HPCPAD_REAL_DIR/lspci),
// and the way tests import and boot it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "tools/commands/commands.h"
#include "tools/platform/platform_file.h"

inline std::filesystem::path RealLspciDir() {
  const char* override = std::getenv("HPCPAD_REAL_DIR");
  std::filesystem::path real =
      override != nullptr ? std::filesystem::path(override)
                          : std::filesystem::path(HPCPAD_SOURCE_DIR) / ".." / "shared" / "real";
  return real / "lspci";
}

// Skips the calling test when the real data is not there.
#define SKIP_WITHOUT_REAL_LSPCI()                                               \
  do {                                                                          \
    if (!std::filesystem::is_directory(RealLspciDir()))                         \
      GTEST_SKIP() << "no real lspci data at " << RealLspciDir().string()       \
                   << " (set HPCPAD_REAL_DIR to the folder that holds lspci/)"; \
  } while (0)

struct ImportRun {
  int status = 0;
  std::string out;
  std::string err;
};

inline ImportRun RunImport(const std::vector<std::string>& args, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  ImportRun run;
  run.status = RunImportCommand(args, in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Imports args and reads the written platform back, as simulate would.
inline bool ImportPlatform(const std::vector<std::string>& args, const std::string& input,
                           PlatformSpec* platform, std::string* error) {
  ImportRun run = RunImport(args, input);
  if (run.status != 0) {
    *error = run.err;
    return false;
  }
  return ParsePlatformText(run.out, "imported", platform, error);
}

// One whole-machine dump and what a boot of it must show.
struct RealBoard {
  const char* file;
  int chipset;  // --chipset, 0 for the dumped one
  // The root controllers, as device * 8 + function: exactly the HotPlug+
  // root ports the driver can name.
  std::vector<int> rootControllers;
  // HotPlug+ root ports it cannot name, same form.
  std::vector<int> unnamed;
};

inline const std::vector<RealBoard>& RealBoards() {
  static const std::vector<RealBoard> boards = {
      {"adlp-laptop-tbt4-rootport-vvvxxxx.txt", 0, {7 * 8 + 0}, {}},
      {"adlp-laptop-tb4-dock-goshenridge-asm2463-nvme-vnn.txt", 0, {}, {}},  // -v: no SltCap
      {"pciutils-tree-asus-p6t6-xxxx.txt", 0, {}, {28 * 8 + 0, 28 * 8 + 1, 28 * 8 + 2}},
      {"pciutils-tree-asus-p6t6-xxxx.txt", 4, {28 * 8 + 0, 28 * 8 + 1, 28 * 8 + 2}, {}},
      {"pciutils-tree-fujitsu-p8010-xxxx.txt", 0, {}, {28 * 8 + 0, 28 * 8 + 4}},
      {"pciutils-tree-fujitsu-p8010-xxxx.txt", 4, {28 * 8 + 0, 28 * 8 + 4}, {}},
      {"pciutils-ich7m-laptop-4hotplug-rootports-vvvxxxx.txt",
       3,
       {28 * 8 + 0, 28 * 8 + 1, 28 * 8 + 2, 28 * 8 + 3},
       {}},
      {"microtca-q170-pex8725-pex8748-hotplug-report.txt", 4, {}, {}},
      {"cannonlake-laptop-titanridge-vvv.txt", 0, {}, {27 * 8 + 0}},
      // Root Port #17 is index 16, which only generation 4 has.
      {"cannonlake-laptop-titanridge-vvv.txt", 5, {}, {27 * 8 + 0}},
      {"cannonlake-laptop-titanridge-vvv.txt", 4, {27 * 8 + 0}, {}},
      {"cometlake-z490-titanridge-vvvnn.txt", 4, {}, {}},
      {"xps13-9360-kabylake-dsl6340-alpineridge-vv.txt", 5, {28 * 8 + 0}, {}},
  };
  return boards;
}

inline std::vector<std::string> ImportArgs(const RealBoard& board) {
  std::vector<std::string> args;
  if (board.chipset != 0) args = {"--chipset", std::to_string(board.chipset)};
  args.push_back((RealLspciDir() / board.file).string());
  return args;
}
