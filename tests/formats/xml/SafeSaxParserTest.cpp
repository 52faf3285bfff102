// The shared XML reader up to damage: every element before a cut or a damaged byte
// reaches the handler, and the ending says where and what, however the bytes come.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/xml/SafeSaxParser.h"

namespace {

// Records the elements that were closed, by local name, and the offset just past
// the end tag of each.
class ClosedElements : public xml::SaxHandler {
public:
    // The handler keeps only a reference, so the parser has to be created before it and outlive
    // it. Each helper below declares the parser first for that reason.
    explicit ClosedElements(xml::SafeSaxParser& parser) : parser_(parser) {}
    // The name is copied out of the view into an owned string, because EndElement gets no name and
    // has to find it here later.
    void StartElement(std::string_view localName, const xml::Attributes&) override { open_.emplace_back(localName); }
    // The element being closed is the innermost open one, the last entry of open_. Each call needs
    // an earlier StartElement, since back() on an empty vector is undefined. The offset is read
    // inside the callback, while the parser still stands at this end tag.
    void EndElement() override {
        closed.push_back(open_.back());
        ends.push_back(parser_.BytesConsumed());
        open_.pop_back();
    }
    void Characters(std::string_view) override {}

    // Both lists grow together, so ends[i] belongs to closed[i]. Children close before their
    // parents, which puts the root last.
    std::vector<std::string> closed;
    std::vector<uint64_t> ends;

private:
    xml::SafeSaxParser& parser_;
    std::vector<std::string> open_;
};

// This is a view and not a copy: the string must outlive the span and stay unchanged while it is
// in use.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Holds copies of the results, as the parser and the handler are gone when a helper returns.
struct Outcome {
    xml::ParseEnding ending;
    std::vector<std::string> closed;
    std::vector<uint64_t> ends;
};

Outcome ParseWhole(const std::string& text) {
    xml::SafeSaxParser parser;
    ClosedElements handler(parser);
    xml::SpanSource source(Bytes(text));
    xml::ParseEnding ending = parser.Parse(source, handler);
    return {ending, handler.closed, handler.ends};
}

// The same bytes through Feed, in pieces of the given size.
Outcome ParseInPieces(const std::string& text, size_t piece) {
    xml::SafeSaxParser parser;
    ClosedElements handler(parser);
    // Begin ties the handler to the parser before the first Feed. With empty text the loop is
    // skipped, and Finish follows directly.
    parser.Begin(handler);
    std::span<const uint8_t> bytes = Bytes(text);
    while (!bytes.empty()) {
        // The last piece may be shorter. A piece size of 0 would never shrink the span, so callers
        // must pass at least 1.
        size_t size = std::min(piece, bytes.size());
        // A false return ends the feeding early, but the ending is still taken from Finish.
        if (!parser.Feed(bytes.first(size))) break;
        bytes = bytes.subspan(size);
    }
    xml::ParseEnding ending = parser.Finish();
    return {ending, handler.closed, handler.ends};
}

std::string Points(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "<p n=\"" + std::to_string(i) + "\">text</p>\n";
    return text;
}

TEST(SafeSaxParser, CompleteDocumentEndsWithoutDamage) {
    std::string text = "<root>" + Points(3) + "</root>";
    Outcome outcome = ParseWhole(text);
    EXPECT_EQ(outcome.ending.ending, xml::Ending::Complete);
    EXPECT_EQ(outcome.ending.damage, xml::Damage::None);
    EXPECT_FALSE(outcome.ending.Damaged());
    // Three points and the root make four.
    EXPECT_EQ(outcome.closed.size(), 4u);
    // An end tag's offset is just past its '>'.
    EXPECT_EQ(outcome.ends.back(), text.size());
}

// Damage anywhere in a large document: the elements before it are all handed over,
// those after it none, and the offset is where the damage lies.
TEST(SafeSaxParser, ElementsBeforeDamageReachTheHandler) {
    // Each point takes 17 bytes plus the digits of its number, so this is 428896 bytes, or six
    // full pieces of 70000 and a shorter one.
    const std::string before = "<root>" + Points(20000);  // several blocks
    struct Case {
        const char* what;
        std::string tail;
        xml::Damage damage;
    };
    // The zero-byte case passes its length of 10 explicitly, because a string built from a plain
    // literal would stop at the zero.
    const std::vector<Case> cases = {
        {"cut inside a start tag", "<p n=\"", xml::Damage::Cut},
        {"cut inside text", "<p>te", xml::Damage::Cut},
        {"cut after a whole element", "<p>x</p>", xml::Damage::Cut},
        {"mismatched end tag", "<p>x</q>" + Points(10) + "</root>", xml::Damage::NotXml},
        {"a zero byte", std::string("<p>x\0y</p>", 10) + Points(10) + "</root>", xml::Damage::NotXml},
        {"an unquoted attribute", "<p n=3>x</p>" + Points(10) + "</root>", xml::Damage::NotXml},
    };
    for (const Case& c : cases) {
        std::string text = before + c.tail;
        // Piece size 0 stands for ParseWhole; the other two go through Feed.
        for (size_t piece : {size_t(0), size_t(1000), size_t(70000)}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            Outcome outcome = piece == 0 ? ParseWhole(text) : ParseInPieces(text, piece);
            EXPECT_EQ(outcome.ending.ending, xml::Ending::NotWellFormed);
            EXPECT_EQ(outcome.ending.damage, c.damage);
            EXPECT_TRUE(outcome.ending.Damaged());
            // An assertion rather than an expectation, since closed[19999] is read below. The
            // upper bound leaves room for one element of the tail, as in the case that is cut
            // after a whole "<p>x</p>".
            ASSERT_GE(outcome.closed.size(), 20000u);
            // Nothing after the damage, nothing of the root.
            EXPECT_LE(outcome.closed.size(), 20001u);
            EXPECT_EQ(outcome.closed[19999], "p");
            EXPECT_GE(outcome.ending.offset, before.size());
            EXPECT_LE(outcome.ending.offset, text.size());
            EXPECT_LE(outcome.ends.back(), outcome.ending.offset);
        }
    }
}

TEST(SafeSaxParser, FeedInPiecesDecidesAsAWholeRead) {
    // The text is 103926 bytes long, so even the largest piece size below needs two calls, of
    // 100000 and 3926 bytes. Sizes 1 and 3 split tags and names.
    std::string text = "<?xml version=\"1.0\"?>\n<root>" + Points(5000) + "</root>\n";
    Outcome whole = ParseWhole(text);
    for (size_t piece : {size_t(1), size_t(3), size_t(4096), size_t(65536), size_t(100000)}) {
        Outcome pieces = ParseInPieces(text, piece);
        EXPECT_EQ(pieces.ending.ending, xml::Ending::Complete) << piece;
        EXPECT_EQ(pieces.closed, whole.closed) << piece;
        EXPECT_EQ(pieces.ends, whole.ends) << piece;
    }
}

TEST(SafeSaxParser, RefusalsAreNotDamage) {
    std::string entities = "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>";
    Outcome outcome = ParseInPieces(entities, 7);
    EXPECT_EQ(outcome.ending.ending, xml::Ending::DeclaresEntities);
    EXPECT_EQ(outcome.ending.damage, xml::Damage::Refused);
    EXPECT_FALSE(outcome.ending.Damaged());

    std::string deep;
    // One level more than allowed, and none is closed. The expected ending is still TooDeep and
    // not a cut, so the depth limit has to be noticed before the end of the input.
    for (size_t i = 0; i < xml::kDeepestElement + 1; ++i) deep += "<a>";
    outcome = ParseInPieces(deep, 100);
    EXPECT_EQ(outcome.ending.ending, xml::Ending::TooDeep);
    EXPECT_FALSE(outcome.ending.Damaged());
}

TEST(SafeSaxParser, EmptyAndTinyInputsEndCleanly) {
    // Too short to hold a complete document: nothing, a lone bracket, an unfinished empty-element
    // tag and bare text. Both ways of reading must agree on the ending, whichever it is.
    for (std::string text : {std::string(), std::string("<"), std::string("<r/"), std::string("abc")}) {
        Outcome pieces = ParseInPieces(text, 1);
        Outcome whole = ParseWhole(text);
        EXPECT_EQ(pieces.ending.ending, whole.ending.ending) << text;
        EXPECT_NE(pieces.ending.ending, xml::Ending::Complete) << text;
        EXPECT_TRUE(pieces.closed.empty());
    }
}

}  // namespace

namespace {

TEST(SafeSaxParser, UndeclaredPrefixesAreReadByLocalNameAndCounted) {
    // Only the prefix a is declared. The count of 2 comes from the start of hr:p and the attribute
    // hr:n: uses are counted, not distinct prefixes, and the end tag adds nothing.
    std::string text = "<root xmlns:a=\"urn:a\"><a:p>x</a:p><hr:p>y</hr:p><p hr:n=\"1\"/></root>";
    xml::SafeSaxParser parser;
    ClosedElements handler(parser);
    xml::SpanSource source(Bytes(text));
    xml::ParseEnding ending = parser.Parse(source, handler);
    EXPECT_EQ(ending.ending, xml::Ending::Complete);
    EXPECT_EQ(handler.closed, (std::vector<std::string>{"p", "p", "p", "root"}));
    EXPECT_EQ(parser.UndeclaredPrefixes(), 2u);
}

}  // namespace
