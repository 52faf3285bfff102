/*
 * Pins down the free functions that read and write fields over a bare pointer and a count of bytes
 * left. The reads take both by reference: on success they return 1, move the pointer past the
 * field and lower the count by as much; on failure they return 0 and move neither. The writers
 * append to a ByteWriter, and the expected bytes spell out the little-endian order and the length
 * prefixes.
 */
#include <gtest/gtest.h>

#include "core/ByteCursor.h"
#include "support/Bytes.h"

namespace {

// Holds the two values a reader changes, plus the start that progress is measured from. It points
// into the vector without owning it, so the bytes must outlive it. limit may be smaller than the
// vector, which puts bytes in memory that the reader must treat as out of reach.
struct Cursor {
    explicit Cursor(const std::vector<uint8_t>& bytes, uint32_t limit)
        : start(bytes.data()), at(bytes.data()), remaining(limit) {}
    uint32_t Consumed() const { return static_cast<uint32_t>(at - start); }
    const uint8_t* start;
    const uint8_t* at;
    uint32_t remaining;
};

// With "ABC", its zero byte and a count of 3, the zero sits at offset 3: in memory but outside the
// count. A reader that scanned on past the count would wrongly succeed there.
TEST(ReadCString, SucceedsOnlyWhenTheTerminatorLiesWithinTheRemainingBytes) {
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t remaining;
        bool ok;
        std::string text;
        uint32_t consumed;
    } cases[] = {
        {"nothing_left", Bytes{0}, 0, false, "", 0},
        {"only_the_terminator", Bytes{0}, 1, true, "", 1},
        {"text_and_terminator", Bytes().cstr("AB").u8(7), 4, true, "AB", 3},
        {"terminator_past_the_remaining_count", Bytes().cstr("ABC"), 3, false, "", 0},
        {"no_terminator_at_all", Bytes().raw("ABC"), 3, false, "", 0},
    };
    for (const Case& c : cases) {
        Cursor cursor(c.bytes, c.remaining);
        const char* text = nullptr;
        EXPECT_EQ(ReadCString(cursor.at, cursor.remaining, text), c.ok ? 1 : 0) << c.name;
        EXPECT_EQ(cursor.Consumed(), c.consumed) << c.name;
        EXPECT_EQ(cursor.remaining, c.remaining - c.consumed) << c.name;
        if (c.ok) {
            EXPECT_EQ(std::string(text), c.text) << c.name;
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(text), cursor.start) << "points into the buffer";
        }
    }
}

TEST(ReadPString16, ReadsLengthAndTextOrNothing) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::optional<std::string> text;
        uint32_t consumed;
    } cases[] = {
        {"zero_length_is_no_text", Bytes().u16(0), true, std::nullopt, 2},
        {"text_of_three", Bytes().pstr16("abc").u8(9), true, std::string("abc"), 5},
        {"text_with_zero_byte", Bytes().u16(2).u8(0).u8('x'), true, std::string("\0x", 2), 4},
        {"length_cut_short", Bytes{5}, false, std::nullopt, 0},
        {"text_cut_short", Bytes().u16(4).raw("abc"), false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        Cursor cursor(c.bytes, static_cast<uint32_t>(c.bytes.size()));
        // Starts out filled, so the zero-length case shows that the reader clears it to no value.
        std::optional<std::string> text = std::string("untouched");
        EXPECT_EQ(ReadPString16(cursor.at, cursor.remaining, text), c.ok ? 1 : 0) << c.name;
        EXPECT_EQ(cursor.Consumed(), c.consumed) << c.name;
        if (c.ok) {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
}

TEST(ReadInt16, NeedsTwoBytes) {
    Bytes bytes = Bytes().i16(-2).u8(1);
    Cursor cursor(bytes, 3);
    int16_t value = 0;
    ASSERT_EQ(ReadInt16(cursor.at, cursor.remaining, value), 1);
    EXPECT_EQ(value, -2);
    // Two of the three bytes are gone, so the second read finds one and must leave both the count
    // and the earlier value alone.
    EXPECT_EQ(ReadInt16(cursor.at, cursor.remaining, value), 0);
    EXPECT_EQ(cursor.remaining, 1u);
    EXPECT_EQ(value, -2);
}

TEST(FieldReaders, ReadLittleEndianAndRefuseWithoutMoving) {
    // 4 + 8 + 4 + 1 = 17 bytes: the three reads take 16, and the last byte is too little for what
    // is tried next.
    Bytes bytes = Bytes().u32(0x12345678).f64(-33.5).f32(1.0e25f).u8(0xAB);
    Cursor cursor(bytes, static_cast<uint32_t>(bytes.size()));
    uint32_t u = 0;
    double d = 0;
    float f = 0;
    ASSERT_EQ(ReadU32(cursor.at, cursor.remaining, u), 1);
    ASSERT_EQ(ReadF64(cursor.at, cursor.remaining, d), 1);
    ASSERT_EQ(ReadF32(cursor.at, cursor.remaining, f), 1);
    EXPECT_EQ(u, 0x12345678u);
    EXPECT_EQ(d, -33.5);
    EXPECT_EQ(f, 1.0e25f);
    int32_t i = 0;
    EXPECT_EQ(ReadI32(cursor.at, cursor.remaining, i), 0);
    uint8_t twoBytes[2];
    EXPECT_EQ(ReadBytes(cursor.at, cursor.remaining, twoBytes, 2), 0);
    EXPECT_EQ(SkipBytes(cursor.at, cursor.remaining, 2), 0);
    EXPECT_EQ(cursor.remaining, 1u);
    EXPECT_EQ(SkipBytes(cursor.at, cursor.remaining, 1), 1);
    EXPECT_EQ(cursor.remaining, 0u);
}

// A null text is written like an empty one. For the 16-bit form that is a length of 0, which
// ReadPString16 gives back as no text.
TEST(FieldWriters, WriteTextsWithTheirLengths) {
    struct Case {
        const char* name;
        int (*write)(ByteWriter&, const char*);
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cstring_null", WriteCString, nullptr, {0}},
        {"cstring_text", WriteCString, "AB", {'A', 'B', 0}},
        {"pstring_null", WritePString16, nullptr, {0, 0}},
        {"pstring_empty", WritePString16, "", {0, 0}},
        {"pstring_text", WritePString16, "AB", {2, 0, 'A', 'B'}},
    };
    for (const Case& c : cases) {
        ByteWriter out;
        // A byte already in place shows that the writers append and do not start over.
        out.u8(0xEE);
        EXPECT_EQ(c.write(out, c.text), 1) << c.name;
        std::vector<uint8_t> expected{0xEE};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out.bytes(), expected) << c.name;
    }
}

TEST(ByteWriter, WritesLittleEndianAndPatchesLengths) {
    ByteWriter out;
    out.u16(0x0102).u32(0).i32(-1).f32(12.5f);
    // Offset 2 is where the u32 placeholder begins, right after the u16; its four bytes are
    // overwritten in place and the fields behind it stay put.
    out.PatchU32(2, 0xAABBCCDD);
    EXPECT_EQ(Hex(out.bytes()), "02 01 DD CC BB AA FF FF FF FF 00 00 48 41");
}

}  // namespace
