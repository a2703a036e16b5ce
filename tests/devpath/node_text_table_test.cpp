// The dispatch table: its rows, and the fixed length each row asks of a node.
#include "devpath/node_text_table.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <utility>

#include "tests/devpath/text_fixture.h"

namespace {

using namespace node_bytes;

TEST(NodeTextTableTest, HoldsTheFortyNineKindsInOrder) {
  const std::pair<int, int> kinds[] = {
      {1, 1},  {1, 2},  {1, 3},  {1, 4},  {1, 5},  {1, 6},  {2, 1},  {2, 2},  {2, 3},   {3, 1},
      {3, 2},  {3, 3},  {3, 21}, {3, 22}, {3, 23}, {3, 25}, {3, 26}, {3, 29}, {3, 4},   {3, 5},
      {3, 16}, {3, 17}, {3, 15}, {3, 18}, {3, 6},  {3, 11}, {3, 12}, {3, 13}, {3, 9},   {3, 14},
      {3, 10}, {3, 19}, {3, 20}, {3, 31}, {3, 24}, {3, 27}, {3, 28}, {3, 30}, {4, 1},   {4, 2},
      {4, 3},  {4, 5},  {4, 4},  {4, 7},  {4, 6},  {4, 8},  {4, 9},  {5, 1},  {0x7F, 1}};
  ASSERT_EQ(std::size(kinds), kNodeTextRowCount);
  size_t row = 0;
  for (const auto& kind : kinds) {
    std::pair<int, int> actual{NodeTextTable[row].Type, NodeTextTable[row].SubType};
    EXPECT_EQ(actual, kind) << "row " << row + 1;
    ++row;
  }

  for (auto [type, subType] : {std::pair{1, 4}, std::pair{3, 10}, std::pair{4, 3}}) {
    EXPECT_EQ(FindNodeTextRow(static_cast<UINT8>(type), static_cast<UINT8>(subType))->Format,
              NodeFormat::Vendor);
  }
  EXPECT_EQ(FindNodeTextRow(3, 126), nullptr);
}

std::string GenericStart(const NodeTextRow& row) {
  const CHAR16* name = FindNodeTypeName(row.Type);
  std::string start = name == nullptr ? "Path(" + std::to_string(row.Type) + "," : "";
  for (const CHAR16* c = name; c != nullptr && *c != 0; ++c) start += static_cast<char>(*c);
  if (name != nullptr) start += "(";
  return start + std::to_string(row.SubType);
}

// Every row's formatter gets a node exactly as long as its fixed part (and,
// in the sanitizer build, reads nothing beyond it); one byte less and the node
// is shown by the generic text.
TEST_F(DevicePathTextTest, EveryRow_UsesItsFormatterFromItsMinimumLength) {
  for (const NodeTextRow& entry : NodeTextTable) {
    const NodeTextRow* row = &entry;
    SCOPED_TRACE(GenericStart(*row));
    ASSERT_GE(row->MinimumLength, 4);
    Bytes exact = Node(row->Type, row->SubType, Zeros(row->MinimumLength - 4u));
    std::optional<std::string> text = NodeText(exact);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->rfind(GenericStart(*row), 0), 0u) << *text;
    if (row->MinimumLength > 4) {
      Bytes shorter = Node(row->Type, row->SubType, Zeros(row->MinimumLength - 5u));
      std::string generic = GenericStart(*row) + (shorter.size() > 4 ? "," : ")");
      EXPECT_EQ(NodeText(shorter)->rfind(generic, 0), 0u) << *NodeText(shorter);
    }
  }
}

}  // namespace
