// The picture of a boot renders in a browser: the SVG parses as XML,
// headless Chromium's screenshot of it (as tall as the picture) is not blank,
// and no two labels overlap or leave the picture, as the browser measures
// them (svg_labels.py), on the default board with devices plugged and on an
// imported real board. Chromium is large, so it is installed only here, on
// demand (scripts/bootstrap.sh --browser); the test skips when it cannot be.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/tools/real_lspci.h"
#include "tools/commands/commands.h"

namespace {

const std::string kSource = HPCPAD_SOURCE_DIR;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HaveCommand(const std::string& name) {
  return Shell("command -v " + name + " >/dev/null 2>&1");
}

// Skips the calling test without python3 and Chromium, after trying to
// install them.
#define SKIP_WITHOUT_BROWSER()                                                                 \
  do {                                                                                         \
    if (!HaveCommand("chromium") || !HaveCommand("python3")) {                                 \
      Shell(kSource + "/scripts/bootstrap.sh --browser >/dev/null 2>&1");                      \
    }                                                                                          \
    if (!HaveCommand("python3")) GTEST_SKIP() << "python3 cannot be installed";                \
    if (!HaveCommand("chromium")) {                                                            \
      GTEST_SKIP()                                                                             \
          << "no headless browser: scripts/bootstrap.sh --browser could not install chromium"; \
    }                                                                                          \
  } while (0)

std::string TempDir(const std::string& name) {
  std::string dir = ::testing::TempDir() + "/" + name + "-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

bool LabelsApart(const std::string& svg) {
  return Shell("python3 " + kSource + "/tests/tools/svg_labels.py " + svg + " >&2");
}

TEST(SvgRender, DefaultBoardWithPlugsRendersInChromium) {
  std::string dir = TempDir("svg");
  std::string svg = dir + "/board.svg", png = dir + "/board.png";
  std::string devices = kSource + "/examples/devices/";
  std::ostringstream out, err;
  int status = RunSimulateCommand(
      {"--svg", svg, "--plug", "Thunderbolt port 0=" + devices + "egpu.json", "--plug",
       "PEG slot=" + devices + "egpu.json", "--plug", "bay 1=" + devices + "dock.json"},
      false, out, err);
  ASSERT_EQ(status, 3) << err.str();  // the eGPU does not fit at the PEG slot

  SKIP_WITHOUT_BROWSER();
  EXPECT_TRUE(
      Shell("python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' " + svg))
      << "the SVG does not parse";
  EXPECT_TRUE(LabelsApart(svg)) << "labels overlap or leave the picture";
  // The window as tall as the picture: root bridge 1 at the bottom is drawn.
  ASSERT_TRUE(
      Shell("timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
            "--window-size=1400,$(sed -n 's/.* height=\"\\([0-9]*\\)\".*/\\1/p' " +
            svg + " | head -1) --screenshot=" + png + " file://" + svg + " >/dev/null 2>&1"))
      << "chromium did not render the picture";
  EXPECT_TRUE(Shell("python3 " + kSource + "/tests/tools/png_not_blank.py " + png))
      << "the screenshot is blank";
}

TEST(SvgRender, ImportedRealBoard_LabelsDoNotOverlap) {
  SKIP_WITHOUT_REAL_LSPCI();
  SKIP_WITHOUT_BROWSER();
  std::string dir = TempDir("svg-real");
  std::string board = dir + "/board.json", svg = dir + "/board.svg";
  // A board with switches, hot-plug ports and long names.
  std::string listing = RealLspciDir() / "microtca-q170-pex8725-pex8748-hotplug-report.txt";
  ASSERT_TRUE(
      Shell(std::string(HPCPAD_TOOL_PATH) + " import " + listing + " >" + board + " 2>/dev/null"));
  Shell(std::string(HPCPAD_TOOL_PATH) + " simulate --svg " + svg + " " + board + " >/dev/null");
  ASSERT_TRUE(std::filesystem::exists(svg));
  EXPECT_TRUE(LabelsApart(svg)) << "labels overlap or leave the picture";
}

}  // namespace
