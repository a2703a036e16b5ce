// The picture agrees with the verdicts: a need that fits with optional BARs
// left out is drawn in its own colour, named in the legend, not in the red
// of a miss; each plugged port's verdict is printed under its bars.
#include "tools/report/svg_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/platform/default_platform.h"
#include "tools/fit/advise.h"
#include "tools/fit/plug.h"

namespace {

const std::string kDevices = std::string(HPCPAD_SOURCE_DIR) + "/examples/devices/";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(SvgReport, OptionalMissHasItsOwnColourAndLegend) {
  // At Thunderbolt port 0 the eGPU fits but for its optional I/O BAR; at
  // the PEG slot its memory misses, with the prefetchable memory in it.
  std::vector<PlugArgument> plugs(2);
  std::string error;
  ASSERT_TRUE(ParsePlugArgument("Thunderbolt port 0=" + kDevices + "egpu.json", &plugs[0], &error))
      << error;
  ASSERT_TRUE(ParsePlugArgument("PEG slot=" + kDevices + "egpu.json", &plugs[1], &error)) << error;
  BootReport report;
  ASSERT_TRUE(BootWithPlugs(DefaultPlatform(), plugs, &report, &error)) << error;
  ASSERT_TRUE(report.plugs[0].Fits());
  ASSERT_FALSE(report.plugs[1].Fits());

  std::string svg = SvgReport("default", report);
  const std::string red = "fill=\"#d43c3c\"", amber = "fill=\"#e8a33d\"";
  // Bars: one in the legend, one for each miss (memory and prefetchable).
  EXPECT_EQ(Count(svg, red + "/>"), 3u) << svg;
  EXPECT_EQ(Count(svg, amber + "/>"), 2u) << svg;
  // The verdicts under the bars, in their colours.
  EXPECT_EQ(Count(svg, red + ">misses by 49 MiB</text>"), 2u) << svg;
  EXPECT_EQ(Count(svg, amber + ">fits, optional left out</text>"), 1u) << svg;
  EXPECT_NE(svg.find(">optional, left out</text>"), std::string::npos);
}

}  // namespace
