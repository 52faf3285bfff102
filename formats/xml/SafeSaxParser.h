// The one safe way the XML formats read a document: libxml2's streaming (SAX2)
// parser, fed in blocks, with everything that could make it reach outside the
// document or grow without bound turned off or limited.
//
//   - No entity is ever expanded and no DTD, entity or other resource is loaded from
//     the disk or the network: a document whose DTD declares an entity is not read
//     at all (no program of ours or theirs declares entities; one that does is a
//     mistake or an attack).
//   - A start tag longer than kLongestStartTag bytes is refused before it is parsed:
//     the parser's cost for a tag grows with the square of its attribute count.
//   - Elements nested deeper than kDeepestElement are refused: without a limit every
//     level of a hostile file costs tens of bytes of memory for each three of input.
//   - Running out of memory inside a callback stops the parser instead of throwing
//     through libxml2's C frames.
//
// The parser hands elements by their local names (any prefix, any namespace), the
// attributes of each start tag and the character data to a SaxHandler, and says how
// the document ended and at which byte.
//
// Damage does not take back what came before it: the handler is called for every
// element up to the first byte that is not well-formed XML (or up to the end of bytes
// that stop inside the document), and the ending says where that byte is and whether
// the bytes were cut or damaged, so that a reader keeps every record it completed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

// Sets libxml2 up, once for the process: the first parse of each thread calls it, and
// two first calls at once would race inside libxml2.
void InitialiseParser();

inline constexpr size_t kLongestStartTag = size_t(256) << 10;
// Counting the root as 1: libxml2's limit for the trees it builds, which it does not
// apply to a stream of elements.
inline constexpr size_t kDeepestElement = 256;

// The attributes of a start tag as libxml2 hands them over: five pointers each
// (local name, prefix, namespace, value begin, value end).
class Attributes {
public:
    Attributes(int count, const unsigned char** attributes) : count_(count), attributes_(attributes) {}

    // The raw value of the first attribute with this local name, if there is one.
    bool Find(std::string_view localName, std::string_view& value) const;

private:
    int count_;
    const unsigned char** attributes_;
};

// The text of a raw attribute value, at most limit bytes. Without entity substitution
// libxml2 hands every '&' of a value (written &amp; or &#38;) over as "&#38;", so that
// a tree built from it could tell the character from a reference; no other '&' comes.
std::string AttributeText(std::string_view value, size_t limit);

class SaxHandler {
public:
    virtual ~SaxHandler() = default;
    virtual void StartElement(std::string_view localName, const Attributes& attributes) = 0;
    virtual void EndElement() = 0;
    // Character data (CDATA sections included) of the element open now, in pieces.
    virtual void Characters(std::string_view text) = 0;
};

// The document's bytes, a block at a time: an archive entry is inflated as it is
// read, so that a large one never sits whole in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next block; empty at the end and after a failure.
    virtual std::span<const uint8_t> Next() = 0;
    // Bytes handed out so far.
    virtual uint64_t Position() const = 0;
    // Whether the source stopped before its end (an archive entry that does not inflate).
    virtual bool Failed() const { return false; }
};

// The bytes of a document in memory, in blocks of 64 KiB. passedBytes (when given)
// learns, as each block is asked for, the offset below which the parser will not
// look again (it keeps what it still needs of a block in its own buffer).
class SpanSource : public ByteSource {
public:
    explicit SpanSource(std::span<const uint8_t> bytes, std::function<void(uint64_t)> passedBytes = {})
        : bytes_(bytes), passedBytes_(std::move(passedBytes)) {}
    std::span<const uint8_t> Next() override;
    uint64_t Position() const override { return position_; }

private:
    std::span<const uint8_t> bytes_;
    std::function<void(uint64_t)> passedBytes_;
    size_t position_ = 0;
};

enum class Ending {
    Complete,          // the whole document, well-formed
    StoppedByHandler,  // the handler called Stop()
    NotWellFormed,     // a fatal XML error, or the bytes ended inside the document
    SourceFailed,      // the source stopped before its end (an inflate error)
    DeclaresEntities,
    StartTagTooLong,
    TooDeep,
    OutOfMemory,
};

// What ended a document that was not Complete, for a reader that keeps what came
// before it.
enum class Damage {
    None,
    Cut,         // the bytes end inside the document (a file cut short)
    NotXml,      // a byte that is not well-formed XML, at the ending's offset
    SourceFailed,
    Refused,     // a limit or policy of the parser (entities, depth, tag length, memory)
};

struct ParseEnding {
    Ending ending = Ending::Complete;
    uint64_t offset = 0;  // for all but Complete: the byte where the parser stopped
    Damage damage = Damage::None;

    // The document ended before its end tag through damage in its bytes: what the
    // handler was given before offset is whole.
    bool Damaged() const { return damage == Damage::Cut || damage == Damage::NotXml || damage == Damage::SourceFailed; }
};

class SafeSaxParser {
public:
    SafeSaxParser() = default;
    SafeSaxParser(const SafeSaxParser&) = delete;
    SafeSaxParser& operator=(const SafeSaxParser&) = delete;

    // Parses everything source gives; handler receives the document as it goes.
    ParseEnding Parse(ByteSource& source, SaxHandler& handler);

    // The same for bytes that come piece by piece (a file being written): Begin, Feed
    // each piece, Finish. The pieces are handed to libxml2 in the blocks a whole read
    // would use (kFirstBytes, then kBlockSize each), so that the parser decides the
    // same however the bytes come.
    void Begin(SaxHandler& handler);
    // False once the parser has stopped: more bytes would change nothing.
    [[nodiscard]] bool Feed(std::span<const uint8_t> bytes);
    // The bytes end here.
    ParseEnding Finish();
    // Bytes handed to libxml2 so far; those below it are never looked at again
    // (the parser keeps what it still needs in its own buffer).
    uint64_t BytesFed() const { return fed_; }
    static constexpr size_t kFirstBytes = 4;  // enough for the parser to tell the encoding
    static constexpr size_t kBlockSize = size_t(64) << 10;
    // Called by the handler: ends the parsing after the current callback.
    void Stop();
    // Bytes the parser has taken so far: within a StartElement call, just past the
    // start tag; an offset for a handler to say where something was.
    uint64_t BytesConsumed() const;
    // Elements open now, the one being started included.
    size_t Depth() const { return depth_; }
    // Elements and attributes so far whose prefix the document never declared: real
    // exports do it, and they are read by their local names all the same (for a
    // warning).
    uint64_t UndeclaredPrefixes() const { return undeclaredPrefixes_; }

private:
    friend struct Callbacks;

    bool Running() const;
    void Start(std::span<const uint8_t> head);
    void ParseChunk(std::span<const uint8_t> chunk);
    ParseEnding End(bool sourceFailed, uint64_t sourcePosition);

    void* context_ = nullptr;  // the libxml2 parser, while Parse runs
    SaxHandler* handler_ = nullptr;
    size_t depth_ = 0;
    bool stopped_ = false;
    bool declaresEntities_ = false;
    bool outOfMemory_ = false;
    bool tooDeep_ = false;
    bool fatalErrorSeen_ = false;
    uint64_t undeclaredPrefixes_ = 0;
    bool ending_ = false;  // the bytes have ended: an error now is a cut
    bool cut_ = false;
    bool tagTooLong_ = false;
    uint64_t stopOffset_ = 0;
    uint64_t fed_ = 0;
    std::shared_ptr<void> owner_;  // owns context_
    std::vector<uint8_t> pending_;  // bytes of Feed not yet handed on
};

}  // namespace xml
