/*
 * Checks ByteSink in its two modes: gathering bytes in memory, or passing them in blocks to a
 * ByteOutput. RecordingOutput stands at the far end and keeps the blocks, so the tests can check
 * their sizes, their order and what happens after a refusal. When streaming, the last bytes may
 * still be held back until Finish, which also reports whether the output failed.
 */
#include <gtest/gtest.h>

#include "core/ByteSink.h"
#include "support/Bytes.h"
#include "support/TestFiles.h"

namespace {

// Keeps every block it is handed; can be told to fail from some block on.
class RecordingOutput : public ByteOutput {
public:
    // Counts accepted blocks: with failFrom at 1 the first is kept and later ones are refused. The
    // block is copied, so the record does not depend on the caller's memory.
    bool Write(const uint8_t* data, size_t size) override {
        if (blocks.size() >= failFrom) return false;
        blocks.emplace_back(data, data + size);
        return true;
    }
    std::vector<uint8_t> All() const {
        std::vector<uint8_t> all;
        for (const auto& block : blocks) all.insert(all.end(), block.begin(), block.end());
        return all;
    }
    std::vector<std::vector<uint8_t>> blocks;
    size_t failFrom = SIZE_MAX;
};

TEST(ByteSink, WritesLittleEndianFieldsInMemory) {
    ByteSink out;
    out.u16(0x0102).u32(0xAABBCCDD).i32(-1).f32(12.5f).u8(7).zeros(2).raw("AB");
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0x02, 0x01, 0xDD, 0xCC, 0xBB, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                                 0x00, 0x48, 0x41, 7, 0, 0, 'A', 'B'}));
    // Extend adds room to be filled by hand and Trim gives back what was not used: 19 bytes grow
    // to 23, then shrink to 20, with 'x' as the last.
    uint8_t* room = out.Extend(4);
    room[0] = 'x';
    out.Trim(3);
    EXPECT_EQ(out.Size(), 20u);
    EXPECT_EQ(out.Bytes().back(), 'x');
}

TEST(ByteSink, StreamsInBlocksNoLargerThanItsBlockSize) {
    RecordingOutput output;
    ByteSink out(output, 64);
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < 1000; ++i) {
        out.u32(i).u8(static_cast<uint8_t>(i));
        for (int b = 0; b < 4; ++b) expected.push_back(static_cast<uint8_t>(i >> (8 * b)));
        expected.push_back(static_cast<uint8_t>(i));
    }
    // Checked before Finish on purpose: 5000 bytes in blocks of 64 give 5000 / 64 - 1 = 77 at
    // least, the slack allowing for bytes still held back.
    EXPECT_GE(output.blocks.size(), expected.size() / 64 - 1) << "blocks go out while writing, not at the end";
    ASSERT_TRUE(out.Finish());
    for (const auto& block : output.blocks) EXPECT_LE(block.size(), 64u);
    EXPECT_EQ(output.All(), expected);
    // Size counts everything written, including bytes already handed on.
    EXPECT_EQ(out.Size(), expected.size());
}

TEST(ByteSink, LongRunsAndZerosKeepTheirOrder) {
    RecordingOutput output;
    ByteSink out(output, 16);
    std::vector<uint8_t> run(40, 9);
    // The run of 40 and the 37 zeros each exceed the block of 16. The single byte written first
    // may still be waiting, and must go out ahead of them.
    out.u8(1).raw(run.data(), run.size()).zeros(37).u8(2);
    ASSERT_TRUE(out.Finish());
    EXPECT_EQ(output.All(), Bytes().u8(1).fill(9, 40).fill(0, 37).u8(2).data());
}

TEST(ByteSink, AFailedOutputFailsTheSinkForGood) {
    RecordingOutput output;
    output.failFrom = 1;
    ByteSink out(output, 8);
    // Writing goes on after the refusal without a check; the failure is remembered and shows in
    // Failed and Finish.
    for (int i = 0; i < 10; ++i) out.u32(static_cast<uint32_t>(i));
    EXPECT_TRUE(out.Failed());
    EXPECT_FALSE(out.Finish());
    EXPECT_EQ(output.blocks.size(), 1u) << "nothing more is handed on after the failure";
}

TEST(FieldWriters, WriteTextsWithTheirLengths) {
    struct Case {
        const char* name;
        int (*write)(ByteSink&, const char*);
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
        ByteSink out;
        out.u8(0xEE);
        EXPECT_EQ(c.write(out, c.text), 1) << c.name;
        std::vector<uint8_t> expected{0xEE};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out.Bytes(), expected) << c.name;
    }
}

// The whole text is 65536 bytes, one more than a 16-bit length can say. Cutting at 65535 would
// keep half of the last character, so it is dropped whole.
TEST(FieldWriters, APString16LongerThanItsLengthCanSayIsCutAtACharacter) {
    // 65534 ASCII bytes, then a two-byte character that would straddle the limit.
    std::string text(65534, 'a');
    text += Cp950("台");
    ByteSink out;
    WritePString16(out, text.c_str());
    ASSERT_EQ(out.Size(), 2u + 65534u);
    // 65534 is 0xFFFE, stored low byte first.
    EXPECT_EQ(out.Bytes()[0], 0xFE);
    EXPECT_EQ(out.Bytes()[1], 0xFF);
}

}  // namespace
