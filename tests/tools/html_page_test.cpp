// The board page works in a browser: headless Chromium loads it with no
// error, every hot-plug port's explanation is in it and ends in the answer,
// selecting a port from the list or from its row in the picture shows it
// alone, the picture's labels do not overlap, and at 200% zoom the page
// needs no sideways scroll. The checks run in the page (page_errors.js and
// page_check.js, put into a copy of it); Chromium is installed on demand as
// for the picture's test, and the test skips when it cannot be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/tools/command_run.h"

namespace {

const std::string kSource = HPCPAD_SOURCE_DIR;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HaveCommand(const std::string& name) {
  return Shell("command -v " + name + " >/dev/null 2>&1");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Unescape(std::string text) {
  const std::pair<const char*, const char*> kEntities[] = {
      {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : kEntities) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at)) {
      text.replace(at, std::strlen(entity), character);
      ++at;
    }
  }
  return text;
}

class HtmlPage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "/page-" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
  }

  // Writes the page with simulate ARGS --html, and returns its text.
  std::string WritePage(std::vector<std::string> args, int expectedStatus) {
    std::string path = dir_ + "/board.html";
    args.insert(args.begin(), {"--html", path});
    CommandRun run = Simulate(args);
    EXPECT_EQ(run.status, expectedStatus) << run.err;
    return ReadFile(path);
  }

  // What page_check.js found in the page, loaded at the window's size and
  // scale; skips the test without a browser.
  nlohmann::json CheckInBrowser(const std::string& page, const std::string& window, int scale) {
    if (!HaveCommand("chromium"))
      Shell(kSource + "/scripts/bootstrap.sh --browser >/dev/null 2>&1");
    if (!HaveCommand("chromium")) return nullptr;
    std::string checked = page;
    checked.insert(checked.find("<head>") + 6,
                   "\n<script>" + ReadFile(kSource + "/tests/tools/page_errors.js") + "</script>");
    checked.insert(checked.rfind("</body>"),
                   "<script>" + ReadFile(kSource + "/tests/tools/page_check.js") + "</script>\n");
    std::string html = dir_ + "/checked.html", dom = dir_ + "/dom.html";
    std::ofstream(html, std::ios::binary) << checked;
    EXPECT_TRUE(
        Shell("timeout 120 chromium --headless --no-sandbox --disable-gpu "
              "--hide-scrollbars --window-size=" +
              window + " --force-device-scale-factor=" + std::to_string(scale) +
              " --dump-dom file://" + html + " >" + dom + " 2>/dev/null"));
    std::string text = ReadFile(dom);
    size_t start = text.rfind("<pre id=\"page-check\">");
    size_t end = text.find("</pre>", start);
    if (start == std::string::npos || end == std::string::npos) {
      ADD_FAILURE() << "the page's check did not run";
      return nlohmann::json::object();
    }
    start += std::strlen("<pre id=\"page-check\">");
    return nlohmann::json::parse(Unescape(text.substr(start, end - start)));
  }

  std::string dir_;
};

#define SKIP_WITHOUT_BROWSER(found) \
  if ((found).is_null())            \
  GTEST_SKIP() << "no headless browser: scripts/bootstrap.sh --browser could not install chromium"

TEST_F(HtmlPage, IsSelfContained) {
  std::string page = WritePage({}, 0);
  // The SVG namespace is a name, not something fetched.
  std::string withoutNamespace = page;
  for (size_t at = withoutNamespace.find("http://www.w3.org/2000/svg"); at != std::string::npos;
       at = withoutNamespace.find("http://www.w3.org/2000/svg")) {
    withoutNamespace.erase(at, std::strlen("http://www.w3.org/2000/svg"));
  }
  for (const char* outside : {"http:", "https:", "src=", "<link", "@import", "url("}) {
    EXPECT_EQ(withoutNamespace.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(page.find("<svg"), std::string::npos);
}

TEST_F(HtmlPage, DefaultBoardWorksInTheBrowser) {
  nlohmann::json found = CheckInBrowser(WritePage({}, 0), "1300,1000", 1);
  SKIP_WITHOUT_BROWSER(found);
  EXPECT_EQ(found["errors"], nlohmann::json::array());
  EXPECT_EQ(found["overlaps"], nlohmann::json::array());
  size_t hotPlug = 0;
  for (const nlohmann::json& port : found["ports"]) {
    SCOPED_TRACE(port["port"].get<std::string>());
    EXPECT_TRUE(port["focusable"]);
    EXPECT_TRUE(port["shownAlone"]);
    EXPECT_TRUE(port["visible"]);
    EXPECT_GT(port["steps"], 0);
    if (port["hotPlug"]) {
      ++hotPlug;
      EXPECT_EQ(port["lastKind"], "answer");
    }
  }
  // The default board's hot-plug ports: 00:01.0, 00:07.0, 00:07.1, 00:1C.4,
  // 53:00.0, 53:01.0, 82:00.0, 82:01.0, 00:1D.0, 0001:00:01.1, 0001:03:00.0.
  EXPECT_EQ(hotPlug, 11u);
  EXPECT_EQ(found["rowsMarked"], found["ports"].size());
  EXPECT_TRUE(found["rowsSelect"]);
}

TEST_F(HtmlPage, PluggedBoardAtTwiceTheZoom_KeepsLabelsApartWithoutSidewaysScroll) {
  std::string devices = kSource + "/examples/devices/";
  std::string page = WritePage({"--plug", "Thunderbolt port 0=" + devices + "egpu.json", "--plug",
                                "PEG slot=" + devices + "egpu.json"},
                               3);
  EXPECT_NE(page.find("does not fit"), std::string::npos);
  nlohmann::json found = CheckInBrowser(page, "650,1000", 2);
  SKIP_WITHOUT_BROWSER(found);
  EXPECT_EQ(found["errors"], nlohmann::json::array());
  EXPECT_EQ(found["overlaps"], nlohmann::json::array());
  EXPECT_LE(found["overflow"], 0);
  for (const nlohmann::json& port : found["ports"]) EXPECT_TRUE(port["shownAlone"]);
  EXPECT_EQ(found["rowsMarked"], found["ports"].size());
  EXPECT_TRUE(found["rowsSelect"]);
}

// advise --html draws its check: the advised boot with the devices plugged.
TEST_F(HtmlPage, AdvisePage_ShowsTheChecksVerdictAndEveryAnswer) {
  std::string path = dir_ + "/advice.html";
  std::ostringstream out, err;
  int status = RunAdviseCommand(
      {"--html", path, "--plug", "PEG slot=" + kSource + "/examples/devices/egpu.json"}, out, err);
  ASSERT_EQ(status, 0) << err.str();
  std::string page = ReadFile(path);
  EXPECT_NE(page.find("<dt>Verdict</dt><dd><span class=\"fits\">fits</span>"), std::string::npos);
  size_t hotPlug = 0, answers = 0;
  for (size_t at = page.find("data-hot-plug=\"yes\""); at != std::string::npos;
       at = page.find("data-hot-plug=\"yes\"", at + 1)) {
    ++hotPlug;
  }
  for (size_t at = page.find("data-kind=\"answer\""); at != std::string::npos;
       at = page.find("data-kind=\"answer\"", at + 1)) {
    ++answers;
  }
  EXPECT_GT(hotPlug, 0u);
  EXPECT_EQ(answers, hotPlug);
}

}  // namespace
