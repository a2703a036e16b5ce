// The walk over a path: separators, instances, malformed nodes and failed
// allocations.
#include <gtest/gtest.h>

#include "tests/devpath/text_fixture.h"

namespace {

using namespace node_bytes;

TEST_F(DevicePathTextTest, NullPath_GivesNull) { EXPECT_EQ(DevicePathToText(nullptr), nullptr); }

TEST_F(DevicePathTextTest, EndOnlyPath_GivesFreshEmptyString) {
  Bytes path = Path({});
  CHAR16* text = DevicePathToText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data()));
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(Firmware().Pool().Owns(text));
  EXPECT_EQ(Firmware().Pool().Live().at(text).size, 2u);
  EXPECT_EQ(text[0], 0);
  FreeBuffer(text);
}

struct PathCase {
  const char* name;
  Bytes path;
  const char* text;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PathTextTest : public DevicePathTextTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathTextTest, RendersPath) { EXPECT_EQ(TextOf(GetParam().path), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Paths, PathTextTest,
    ::testing::Values(
        PathCase{"RootPort", Path({PciRootNode(0), PciNode(0x1C, 0)}),
                 "PciRoot(0x0)/Pci(0x1C,0x0)"},
        PathCase{"SecondRootBridge", Path({PciRootNode(1), PciNode(0x1C, 0)}),
                 "PciRoot(0x1)/Pci(0x1C,0x0)"},
        PathCase{
            "TwoInstances",
            Path({PciRootNode(0), PciNode(0x1C, 0), EndInstance(), PciRootNode(1), PciNode(2, 0)}),
            "PciRoot(0x0)/Pci(0x1C,0x0),PciRoot(0x1)/Pci(0x2,0x0)"},
        PathCase{"TrailingInstanceEnd", Path({PciRootNode(0), EndInstance()}), "PciRoot(0x0),"},
        PathCase{"LeadingInstanceEnd", Path({EndInstance(), PciNode(1, 2)}), ",Pci(0x1,0x2)"},
        PathCase{
            "GenericNodesBetween",
            Path({PciRootNode(0), Node(3, 126, {0xAB, 0x01}), Node(0x7F, 2, {}), PciNode(0, 0)}),
            "PciRoot(0x0)/Msg(126,AB01)/Path(127,2)/Pci(0x0,0x0)"},
        // Nodes follow each other by their own Length, whatever kind they are.
        PathCase{"LongerNodesStepByLength",
                 Path({NodeWithLength(2, 1, 16, Cat({U32(0x0A0341D0), U32(0), Zeros(4)})),
                       PciNode(3, 1)}),
                 "PciRoot(0x0)/Pci(0x3,0x1)"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// A Length below the header would never move the walk forward (0) or would
// put the next node inside this one: the conversion ends with nothing.
TEST_F(DevicePathTextTest, NodeLengthBelowHeader_GivesNullAndReleasesText) {
  for (uint16_t length : {uint16_t{0}, uint16_t{1}, uint16_t{3}}) {
    EXPECT_EQ(TextOf(Path({NodeWithLength(1, 1, length, {}), PciNode(1, 0)})), std::nullopt)
        << length;
    EXPECT_EQ(TextOf(Path({PciRootNode(0), PciNode(1, 0), NodeWithLength(3, 5, length, {})})),
              std::nullopt)
        << length;
  }
}

// A walk that has not met its end after 1024 nodes is not reading a device
// path; it stops instead of running on through memory.
TEST_F(DevicePathTextTest, MoreThan1024Nodes_GivesNull) {
  Bytes nodes;
  for (int i = 0; i < 1024; ++i) nodes = Cat({nodes, Node(0x20, 1, {})});
  std::optional<std::string> text = TextOf(Cat({nodes, EndEntire()}));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 1024 * std::string("Path(32,1)/").size() - 1);
  EXPECT_EQ(TextOf(Cat({nodes, Node(0x20, 1, {}), EndEntire()})), std::nullopt);
}

// Every allocation of a conversion (node copies, each growth of the text)
// failing in turn: the result is null and nothing is left in the pool.
TEST_F(DevicePathTextTest, FailedAllocationAnywhere_GivesNullAndReleasesEverything) {
  Bytes path = Path({PciRootNode(0), PciNode(0x1C, 0), EndInstance(),
                     Node(1, 4, Cat({Guid("E0C14753-F9BE-11D2-9A0C-0090273FC14D"), Zeros(40)})),
                     Node(3, 126, Zeros(60))});
  uint64_t before = Firmware().Pool().AllocationCalls();
  ASSERT_TRUE(TextOf(path).has_value());
  uint64_t allocations = Firmware().Pool().AllocationCalls() - before;
  ASSERT_GT(allocations, 6u);  // five node copies and at least two growths

  for (uint64_t k = 1; k <= allocations; ++k) {
    Firmware().Pool().FailAllocation(k);
    EXPECT_EQ(TextOf(path), std::nullopt) << "allocation " << k;
    EXPECT_TRUE(Firmware().Pool().Live().empty()) << "allocation " << k;
  }
  Firmware().Pool().FailAllocation(0);
}

TEST_F(DevicePathTextTest, FailedEmptyStringAllocation_GivesNull) {
  Firmware().Pool().FailAllocation(1);
  EXPECT_EQ(TextOf(Path({})), std::nullopt);
}

}  // namespace
