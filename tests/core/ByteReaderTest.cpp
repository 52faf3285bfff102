/*
 * Checks ByteReader, which walks a view of bytes and keeps its own offset. A read either succeeds
 * and moves past its field, or returns false and leaves the offset where it was, so the same
 * reader can be asked again. Texts come back as views into the bytes, sub-readers confine a record
 * to its own span, and the look-ahead calls leave the offset alone.
 */
#include <gtest/gtest.h>

#include "core/ByteReader.h"
#include "support/Bytes.h"

namespace {

TEST(ByteReader, ReadCStringNeedsItsTerminatorWithinTheView) {
    struct Case {
        const char* name;
        Bytes bytes;
        size_t view;  // bytes the reader is given
        bool ok;
        std::string text;
    } cases[] = {
        {"nothing_left", Bytes{0}, 0, false, ""},
        {"only_the_terminator", Bytes{0}, 1, true, ""},
        {"text_and_terminator", Bytes().cstr("AB").u8(7), 4, true, "AB"},
        {"terminator_just_past_the_view", Bytes().cstr("ABC"), 3, false, ""},
        {"no_terminator_at_all", Bytes().raw("ABC"), 3, false, ""},
    };
    for (const Case& c : cases) {
        // The span can be shorter than the bytes behind it. For "ABC" with a view of 3, the zero
        // byte lies just outside, and finding it would mean reading past the view.
        ByteReader in(std::span<const uint8_t>(c.bytes.data().data(), c.view));
        std::string_view text;
        EXPECT_EQ(in.ReadCString(text), c.ok) << c.name;
        // The terminator is consumed but is not part of the text: "AB" moves the offset by 3.
        EXPECT_EQ(in.Offset(), c.ok ? c.text.size() + 1 : 0u) << c.name;
        if (c.ok) {
            EXPECT_EQ(text, c.text) << c.name;
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(text.data()), c.bytes.data().data()) << "points into the bytes";
        }
    }
}

// The limit counts the zero byte too, so nine letters need a limit of 10. The failed try with 9
// does not move, which is why the second try can start from the same place.
TEST(ByteReader, ABoundedTextMustEndWithinItsLimit) {
    Bytes bytes = Bytes().cstr("MapSource").cstr("x");
    ByteReader in(bytes);
    std::string_view text;
    EXPECT_FALSE(in.ReadCStringWithin(9, text)) << "the zero byte is the tenth";
    EXPECT_EQ(in.Offset(), 0u);
    EXPECT_TRUE(in.ReadCStringWithin(10, text));
    EXPECT_EQ(text, "MapSource");
}

TEST(ByteReader, ReadPString16TakesLengthAndTextOrNothing) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::optional<std::string> text;
        uint64_t consumed;
    } cases[] = {
        {"zero_length_is_no_text", Bytes().u16(0), true, std::nullopt, 2},
        {"text_of_three", Bytes().pstr16("abc").u8(9), true, std::string("abc"), 5},
        {"text_with_zero_byte", Bytes().u16(2).u8(0).u8('x'), true, std::string("\0x", 2), 4},
        {"length_cut_short", Bytes{5}, false, std::nullopt, 0},
        {"text_cut_short", Bytes().u16(4).raw("abc"), false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        ByteReader in(c.bytes);
        std::optional<std::string> text = std::string("untouched");
        EXPECT_EQ(in.ReadPString16(text), c.ok) << c.name;
        EXPECT_EQ(in.Offset(), c.consumed) << c.name;
        // A failed read must leave the caller's text as it was, while a zero length replaces it
        // with no value.
        EXPECT_EQ(text, c.ok ? c.text : std::optional<std::string>("untouched")) << c.name;
    }
}

TEST(ByteReader, ReadsLittleEndianFieldsAndFailsWithoutMoving) {
    Bytes bytes = Bytes().u16(0xFFFE).u32(0x12345678).f64(-33.5).f32(1.0e25f).u8(0xAB);
    ByteReader in(bytes);
    int16_t code = 0;
    uint32_t u = 0;
    double d = 0;
    float f = 0;
    // The && chain keeps the reads in field order and stops at the first failure. Together they
    // take 2 + 4 + 8 + 4 = 18 of 19 bytes, leaving one for the refusals below.
    ASSERT_TRUE(in.ReadInt16(code) && in.ReadU32(u) && in.ReadF64(d) && in.ReadF32(f));
    EXPECT_EQ(code, -2);
    EXPECT_EQ(u, 0x12345678u);
    EXPECT_EQ(d, -33.5);
    EXPECT_EQ(f, 1.0e25f);
    int32_t i = 0;
    uint8_t two[2];
    EXPECT_FALSE(in.ReadI32(i));
    EXPECT_FALSE(in.ReadBytes(two, 2));
    EXPECT_FALSE(in.Skip(2));
    EXPECT_EQ(in.Remaining(), 1u);
    EXPECT_TRUE(in.Skip(1));
    EXPECT_TRUE(in.AtEnd());
}

TEST(ByteReader, ARecordsReaderCannotReadIntoTheNextRecord) {
    // Two records of five bytes; the first one's text has no end inside it.
    Bytes bytes = Bytes().raw("ABCDE").cstr("xy").u16(7);
    ByteReader file(bytes);
    ASSERT_TRUE(file.Skip(1));
    ByteReader record;
    // The sub-reader gets offsets 1 to 4, "BCDE", and the outer reader moves past them at once to
    // 5, whatever is later read from the record.
    ASSERT_TRUE(file.ReadSub(4, record));
    std::string_view text;
    EXPECT_FALSE(record.ReadCString(text)) << "the zero byte lies in the next record";
    EXPECT_EQ(record.Offset(), 1u) << "offsets count from the start of the file";
    ASSERT_TRUE(record.Skip(4));
    EXPECT_EQ(record.Offset(), 5u);
    EXPECT_EQ(file.Offset(), 5u);
    // Only five bytes are left, so a record claiming 99 is refused and the outer reader stays at
    // the next record.
    EXPECT_FALSE(file.ReadSub(99, record));
    EXPECT_EQ(file.Offset(), 5u);
}

TEST(ByteReader, LooksAheadWithoutConsuming) {
    Bytes bytes = Bytes().u8(0xFF).raw("Wpt").u8(0x0A);
    ByteReader in(bytes);
    const uint8_t marker[] = {0xFF, 'W', 'p'};
    const uint8_t longer[] = {0xFF, 'W', 'p', 't', 0x0A, 0};
    EXPECT_TRUE(in.StartsWith(marker));
    EXPECT_FALSE(in.StartsWith(longer)) << "runs past the end";
    // The newline is at offset 4. A limit beyond the end is harmless, but a limit of 4 covers only
    // offsets 0 to 3.
    EXPECT_EQ(in.Find(0x0A, 99), std::optional<size_t>(4));
    EXPECT_EQ(in.Find(0x0A, 4), std::nullopt) << "beyond the limit";
    EXPECT_EQ(in.Offset(), 0u);
}

}  // namespace
