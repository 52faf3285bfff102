#include "formats/xml/SafeSaxParser.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "formats/xml/QuietGenericErrors.h"

namespace xml {
namespace {

// libxml2 2.12 made the error handed to a structured error handler const.
template <typename Function>
struct SecondParameter;
template <typename Result, typename First, typename Second>
struct SecondParameter<Result (*)(First, Second)> {
    using Type = Second;
};
using XmlErrorPointer = SecondParameter<xmlStructuredErrorFunc>::Type;

struct ContextDeleter {
    void operator()(xmlParserCtxtPtr context) const {
        // Even without a tree, libxml2 keeps the entities a DTD declares in a
        // document of its own, which the parser's owner frees.
        if (context->myDoc) xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
};

std::string_view View(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// How far before the end of the bytes libxml2 may say it stopped on bytes that end
// inside the document.
constexpr uint64_t kCutSlack = 2;


}  // namespace

bool Attributes::Find(std::string_view localName, std::string_view& value) const {
    for (int i = 0; i < count_; ++i) {
        const unsigned char** attribute = attributes_ + 5 * i;
        if (View(attribute[0]) != localName) continue;
        value = std::string_view(reinterpret_cast<const char*>(attribute[3]),
                                 static_cast<size_t>(attribute[4] - attribute[3]));
        return true;
    }
    return false;
}

std::string AttributeText(std::string_view value, size_t limit) {
    constexpr std::string_view kAmpersand = "&#38;";
    std::string text;
    while (text.size() < limit && !value.empty()) {
        if (value.substr(0, kAmpersand.size()) == kAmpersand) {
            text += '&';
            value.remove_prefix(kAmpersand.size());
        } else {
            text += value.front();
            value.remove_prefix(1);
        }
    }
    return text;
}

std::span<const uint8_t> SpanSource::Next() {
    constexpr size_t kBlockSize = size_t(64) << 10;
    if (position_ > 0 && passedBytes_) passedBytes_(position_);
    size_t size = std::min(kBlockSize, bytes_.size() - position_);
    std::span<const uint8_t> block = bytes_.subspan(position_, size);
    position_ += size;
    return block;
}

// The libxml2 callbacks, each a step of the parser object it is given.
struct Callbacks {
    static SafeSaxParser& Of(void* self) { return *static_cast<SafeSaxParser*>(self); }

    // A step of the handler, inside a parser callback: an exception must not cross
    // libxml2's C frames, so running out of memory stops the parser instead.
    template <typename Step>
    static void Guarded(SafeSaxParser& parser, Step step) {
        if (parser.stopped_) return;
        try {
            step(*parser.handler_);
        } catch (const std::exception&) {
            // std::bad_alloc, or a container refusing to grow that large.
            parser.outOfMemory_ = true;
            parser.Stop();
        }
    }

    static void StartElement(void* self, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
                             const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
        SafeSaxParser& parser = Of(self);
        if (parser.stopped_) return;
        if (parser.depth_ >= kDeepestElement) {
            parser.tooDeep_ = true;
            parser.stopOffset_ = parser.BytesConsumed();
            parser.Stop();
            return;
        }
        ++parser.depth_;
        Guarded(parser, [&](SaxHandler& handler) {
            handler.StartElement(View(localName), Attributes(attributeCount, attributes));
        });
    }

    static void EndElement(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
        SafeSaxParser& parser = Of(self);
        if (parser.stopped_) return;
        if (parser.depth_ > 0) --parser.depth_;
        Guarded(parser, [](SaxHandler& handler) { handler.EndElement(); });
    }

    static void Characters(void* self, const xmlChar* text, int length) {
        Guarded(Of(self), [&](SaxHandler& handler) {
            handler.Characters(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
        });
    }

    static void EntityDeclaration(void* self, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
        SafeSaxParser& parser = Of(self);
        parser.declaresEntities_ = true;
        parser.Stop();
    }

    static void Error(void* self, XmlErrorPointer error) {
        SafeSaxParser& parser = Of(self);
        if (!error) return;
        if (error->code == XML_ERR_NO_MEMORY) parser.outOfMemory_ = true;
        if (error->domain == XML_FROM_NAMESPACE && error->code == XML_NS_ERR_UNDEFINED_NAMESPACE) {
            ++parser.undeclaredPrefixes_;
        }
        if (error->level != XML_ERR_FATAL || parser.fatalErrorSeen_) return;
        parser.fatalErrorSeen_ = true;
        parser.stopOffset_ = parser.BytesConsumed();
        // Bytes that end inside the document: the error comes once the parser is told
        // that the bytes have ended, where they end. Damage it had not yet looked at
        // (it waits for more bytes before a reference or a tag) lies before that.
        parser.cut_ = parser.ending_ && parser.stopOffset_ + kCutSlack >= parser.fed_;
    }

    static xmlSAXHandler Handler() {
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        // Namespace-aware callbacks; everything left null is ignored, and in
        // particular no external subset or entity is resolved, since those callbacks
        // are null.
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = StartElement;
        handler.endElementNs = EndElement;
        handler.characters = Characters;
        handler.ignorableWhitespace = Characters;
        handler.cdataBlock = Characters;
        handler.entityDecl = EntityDeclaration;
        handler.serror = Error;
        return handler;
    }
};

void SafeSaxParser::Stop() {
    stopped_ = true;
    if (context_) xmlStopParser(static_cast<xmlParserCtxtPtr>(context_));
}

uint64_t SafeSaxParser::BytesConsumed() const {
    if (!context_) return 0;
    long consumed = xmlByteConsumed(static_cast<xmlParserCtxtPtr>(context_));
    return consumed > 0 ? static_cast<uint64_t>(consumed) : 0;
}

void InitialiseParser() {
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
}

bool SafeSaxParser::Running() const {
    auto* context = static_cast<xmlParserCtxtPtr>(context_);
    return context && context->instate != XML_PARSER_EOF && context->wellFormed && !stopped_;
}

void SafeSaxParser::Start(std::span<const uint8_t> head) {
    InitialiseParser();
    xml::QuietGenericErrors quiet;
    xmlSAXHandler callbacks = Callbacks::Handler();
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&callbacks, this, reinterpret_cast<const char*>(head.data()),
                                                       static_cast<int>(head.size()), nullptr);
    fed_ = head.size();
    if (!context) {
        outOfMemory_ = true;
        return;
    }
    owner_ = std::shared_ptr<void>(context, [](void* owned) { ContextDeleter()(static_cast<xmlParserCtxtPtr>(owned)); });
    context_ = context;
    // Without XML_PARSE_NOENT and XML_PARSE_DTDLOAD nothing is substituted or
    // loaded; XML_PARSE_NONET makes sure of the network even so.
    xmlCtxtUseOptions(context, XML_PARSE_NONET);
}

void SafeSaxParser::ParseChunk(std::span<const uint8_t> chunk) {
    xml::QuietGenericErrors quiet;
    auto* context = static_cast<xmlParserCtxtPtr>(context_);
    xmlParseChunk(context, reinterpret_cast<const char*>(chunk.data()), static_cast<int>(chunk.size()), 0);
    fed_ += chunk.size();
    // The parser keeps what it still needs of a chunk in its own buffer: a start
    // tag it has waited this long for the end of is refused.
    uint64_t consumed = BytesConsumed();
    if (context->instate == XML_PARSER_START_TAG && fed_ - consumed > kLongestStartTag) {
        tagTooLong_ = true;
        stopOffset_ = consumed;
        Stop();
    }
}

ParseEnding SafeSaxParser::End(bool sourceFailed, uint64_t sourcePosition) {
    auto* context = static_cast<xmlParserCtxtPtr>(context_);
    if (Running() && !sourceFailed) {
        xml::QuietGenericErrors quiet;
        ending_ = true;
        xmlParseChunk(context, nullptr, 0, 1);
    }

    ParseEnding ending{Ending::Complete, 0};
    if (outOfMemory_) {
        ending = {Ending::OutOfMemory, BytesConsumed(), Damage::Refused};
    } else if (declaresEntities_) {
        ending = {Ending::DeclaresEntities, BytesConsumed(), Damage::Refused};
    } else if (tagTooLong_) {
        ending = {Ending::StartTagTooLong, stopOffset_, Damage::Refused};
    } else if (tooDeep_) {
        ending = {Ending::TooDeep, stopOffset_, Damage::Refused};
    } else if (stopped_) {
        ending = {Ending::StoppedByHandler, BytesConsumed()};
    } else if (sourceFailed) {
        ending = {Ending::SourceFailed, sourcePosition, Damage::SourceFailed};
    } else if (fatalErrorSeen_ || !context->wellFormed) {
        ending = {Ending::NotWellFormed, stopOffset_, cut_ ? Damage::Cut : Damage::NotXml};
    }
    context_ = nullptr;
    owner_.reset();
    handler_ = nullptr;
    return ending;
}

ParseEnding SafeSaxParser::Parse(ByteSource& source, SaxHandler& handler) {
    handler_ = &handler;
    std::span<const uint8_t> block = source.Next();
    size_t first = std::min(block.size(), kFirstBytes);
    Start(block.first(first));
    if (!context_) return {Ending::OutOfMemory, 0, Damage::Refused};
    block = block.subspan(first);
    while (Running()) {
        if (block.empty()) {
            block = source.Next();
            if (block.empty()) break;
        }
        ParseChunk(block);
        block = {};
    }
    return End(Running() && source.Failed(), source.Position());
}

void SafeSaxParser::Begin(SaxHandler& handler) {
    handler_ = &handler;
    pending_.clear();
    fed_ = 0;
}

bool SafeSaxParser::Feed(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        bool begun = context_ != nullptr;
        if (begun && !Running()) return false;
        if (!begun && outOfMemory_) return false;
        size_t want = begun ? kBlockSize : kFirstBytes;
        // A whole block of the caller's is handed on as it is.
        if (begun && pending_.empty() && bytes.size() >= want) {
            ParseChunk(bytes.first(want));
            bytes = bytes.subspan(want);
            continue;
        }
        size_t take = std::min(want - pending_.size(), bytes.size());
        pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
        bytes = bytes.subspan(take);
        if (pending_.size() < want) continue;
        if (begun) {
            ParseChunk(pending_);
        } else {
            Start(pending_);
        }
        pending_.clear();
    }
    return context_ ? Running() : !outOfMemory_;
}

ParseEnding SafeSaxParser::Finish() {
    if (!context_ && !outOfMemory_) Start(pending_);
    else if (!pending_.empty() && Running()) ParseChunk(pending_);
    pending_.clear();
    if (!context_) {
        handler_ = nullptr;
        return {Ending::OutOfMemory, 0, Damage::Refused};
    }
    return End(false, fed_);
}

}  // namespace xml
