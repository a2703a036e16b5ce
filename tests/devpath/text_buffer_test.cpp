// The growing text buffer and the pool copies behind it.
#include <gtest/gtest.h>

#include <string>

#include "devpath/pool_copies.h"
#include "devpath/text_buffer.h"
#include "tests/devpath/text_fixture.h"

namespace {

std::u16string Contents(const TextBuffer& buffer) {
  return std::u16string(buffer.Text, buffer.TextLength);
}

class TextBufferTest : public DevicePathTextTest {
 protected:
  void TearDown() override {
    if (buffer_.Text != nullptr) FreeBuffer(buffer_.Text);
    DevicePathTextTest::TearDown();
  }
  TextBuffer buffer_ = {nullptr, 0, 0, false};
};

// The first twelve characters get 52 bytes; growth happens only when the
// text and its terminator would not fit, and then leaves room for twice the
// new text beyond the old.
TEST_F(TextBufferTest, GrowsOnlyWhenFullByTwiceTheNewText) {
  struct Step {
    const char16_t* format;
    int argument;
    const char16_t* piece;
    UINTN bufferBytes;
  };
  const Step steps[] = {
      {u"PciRoot(0x%x)", 0, u"PciRoot(0x0)", 52},
      {u"/Pci(0x%x,0x0)", 2, u"/Pci(0x2,0x0)", 52},  // text and terminator fill it exactly
      {u"%d", 7, u"7", 58},
      {u"%d", 8, u"8", 58},
      {u"%d", 10, u"10", 66},
  };
  std::u16string expected;
  for (const Step& step : steps) {
    CHAR16* text = AppendText(&buffer_, step.format, step.argument);
    expected += step.piece;
    EXPECT_EQ(text, buffer_.Text);
    EXPECT_EQ(buffer_.BufferBytes, step.bufferBytes) << "after " << expected.size();
    EXPECT_EQ(Firmware().Pool().Live().at(buffer_.Text).size, step.bufferBytes);
    EXPECT_TRUE(Contents(buffer_) == expected) << "after " << expected.size();
    EXPECT_EQ(buffer_.Text[buffer_.TextLength], 0);
  }
}

TEST_F(TextBufferTest, ManyAppendsKeepEarlierText) {
  std::u16string expected;
  for (int i = 0; i < 500; ++i) {
    AppendText(&buffer_, u"%d,", i);
    for (char c : std::to_string(i) + ",") expected += static_cast<char16_t>(c);
  }
  EXPECT_TRUE(Contents(buffer_) == expected);
  EXPECT_EQ(buffer_.Text[buffer_.TextLength], 0);
  EXPECT_EQ(Firmware().Pool().Live().size(), 1u);  // every outgrown buffer released
}

TEST_F(TextBufferTest, FailedGrowth_KeepsTextAndAppendsNothingMore) {
  AppendText(&buffer_, u"PciRoot(0x0)");
  CHAR16* before = buffer_.Text;
  Firmware().Pool().FailAllocation(1);
  EXPECT_EQ(AppendText(&buffer_, u"%s", u"/Pci(0x1C,0x0)/Pci(0x0,0x0)"), before);
  EXPECT_TRUE(buffer_.OutOfMemory);
  // The pool would give memory again, but the conversion is already lost.
  AppendText(&buffer_, u"/");
  EXPECT_EQ(buffer_.Text, before);
  EXPECT_TRUE(Contents(buffer_) == u"PciRoot(0x0)");
  EXPECT_EQ(buffer_.BufferBytes, 52u);
}

// A piece too long for any buffer, up to one whose count saturates at the
// largest value, is refused like a failed growth: the text stays as it was.
TEST_F(TextBufferTest, PieceLongerThanAnyBuffer_KeepsTextAndAppendsNothing) {
  const UINTN largest = ~static_cast<UINTN>(0);
  for (UINTN width : {largest, largest - 1, static_cast<UINTN>(kMaximumTextLength)}) {
    SCOPED_TRACE(width);
    buffer_.OutOfMemory = false;
    AppendText(&buffer_, u"PciRoot(0x0)");
    const UINTN length = buffer_.TextLength;
    AppendText(&buffer_, u"%*d", width, 1);
    EXPECT_TRUE(buffer_.OutOfMemory);
    EXPECT_EQ(buffer_.TextLength, length);
    EXPECT_EQ(buffer_.Text[length], 0);
  }
  // A refused piece on an empty buffer leaves it empty.
  TextBuffer empty = {nullptr, 0, 0, false};
  AppendText(&empty, u"%*d", largest, 1);
  EXPECT_TRUE(empty.OutOfMemory);
  EXPECT_EQ(empty.TextLength, 0u);
  EXPECT_EQ(empty.Text, nullptr);
}

TEST_F(DevicePathTextTest, ResizePool_ZeroesCopiesSmallerSizeAndReleasesOld) {
  auto* old = static_cast<UINT8*>(DuplicateToPool(4, "ABCD"));
  auto* grown = static_cast<UINT8*>(ResizePool(4, 8, old));
  ASSERT_NE(grown, nullptr);
  EXPECT_FALSE(Firmware().Pool().Owns(old));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(grown), 8), std::string("ABCD\0\0\0\0", 8));

  auto* shrunk = static_cast<UINT8*>(ResizePool(8, 3, grown));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(shrunk), 3), "ABC");

  auto* fresh = static_cast<UINT8*>(ResizePool(0, 2, nullptr));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh[0] | fresh[1], 0);

  FreeBuffer(shrunk);
  FreeBuffer(fresh);
}

TEST_F(DevicePathTextTest, ResizePoolFailure_LeavesOldBufferUntouched) {
  auto* old = static_cast<UINT8*>(DuplicateToPool(4, "ABCD"));
  Firmware().Pool().FailAllocation(1);
  EXPECT_EQ(ResizePool(4, 8, old), nullptr);
  ASSERT_TRUE(Firmware().Pool().Owns(old));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(old), 4), "ABCD");
  FreeBuffer(old);

  Firmware().Pool().FailAllocation(1);
  EXPECT_EQ(DuplicateToPool(4, "ABCD"), nullptr);
}

}  // namespace
