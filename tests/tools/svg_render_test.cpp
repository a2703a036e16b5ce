// The picture of a boot renders in a browser: the SVG parses as XML, and
// headless Chromium's screenshot of it is not blank. Chromium is large, so it
// is installed only here, on demand (scripts/bootstrap.sh --browser); the
// test skips when it cannot be.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tools/commands/commands.h"

namespace {

const std::string kSource = HPCPAD_SOURCE_DIR;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HaveCommand(const std::string& name) {
  return Shell("command -v " + name + " >/dev/null 2>&1");
}

TEST(SvgRender, DefaultBoardWithPlugsRendersInChromium) {
  std::string dir = ::testing::TempDir() + "/svg-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string svg = dir + "/board.svg", png = dir + "/board.png";
  std::string devices = kSource + "/examples/devices/";
  std::ostringstream out, err;
  int status =
      RunSimulateCommand({"--svg", svg, "--plug", "Thunderbolt port 0=" + devices + "egpu.json",
                          "--plug", "PEG slot=" + devices + "egpu.json"},
                         false, out, err);
  ASSERT_EQ(status, 3) << err.str();  // the eGPU does not fit at the PEG slot

  if (!HaveCommand("chromium") || !HaveCommand("python3")) {
    Shell(kSource + "/scripts/bootstrap.sh --browser >/dev/null 2>&1");
  }
  if (!HaveCommand("python3")) GTEST_SKIP() << "python3 cannot be installed";
  EXPECT_TRUE(
      Shell("python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' " + svg))
      << "the SVG does not parse";
  if (!HaveCommand("chromium")) {
    GTEST_SKIP()
        << "no headless browser: scripts/bootstrap.sh --browser could not install chromium";
  }
  ASSERT_TRUE(
      Shell("timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
            "--window-size=1260,1000 --screenshot=" +
            png + " file://" + svg + " >/dev/null 2>&1"))
      << "chromium did not render the picture";
  EXPECT_TRUE(Shell("python3 " + kSource + "/tests/tools/png_not_blank.py " + png))
      << "the screenshot is blank";
}

}  // namespace
