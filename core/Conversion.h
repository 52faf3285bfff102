// One conversion from a source that has been read to an output: the model through the
// transform stage, the target built from it, written to a file nobody else can see,
// checked by reading it back as the format it was written as, and only then given its
// name (or sent to its stream), or abandoned. The batch, the command line, the
// collection and the tests all go through it, so the sequence lives here only.
//
// The steps run in order (Build, Write, Check, Publish), each once; a step asked out
// of order fails. A conversion dropped before Publish leaves nothing anywhere.
#pragma once

#include <cstdint>
#include <memory>

#include "core/FollowingReadBack.h"
#include "core/GPSFileManager.h"
#include "core/transforms/Transforms.h"
#include "platform/AtomicFile.h"

// Whether a read left out part of the file (a checksum that does not match a file read
// whole is a warning, not a part left out).
inline bool SourceReadInPart(const OpenReport& read) {
    return read.parse.ReadInPart() && !read.parse.ReadWholeWithWarning();
}

struct ConversionRequest {
    int32_t targetIndex = -1;
    // A file (never replaced, or replaced in one step when its policy says so) or a stream.
    ConvertDestination destination;
    // An output made from a source read only in part may replace an existing file:
    // without it, such a replace is refused (ConvertStep::Worsens) and the file kept.
    bool acceptPartial = false;
    // The temporary files of saves whose process died are removed from the output's
    // folder before writing; a batch that clears its folder once says false.
    bool clearStaleTemporaries = true;
    WriteOptions writeOptions;
    gps::transforms::Options transforms;
};

class Conversion {
public:
    Conversion(const CGPSFileManager& manager, ConversionRequest request);
    ~Conversion();
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // 1. The target built from the source's model, after the transform stage.
    // sourceReadInPart says the source was not read whole (see acceptPartial). The
    // source taken is let go as its model is made, and the model as the target is
    // built, so that a large file's three forms are never held whole side by side.
    [[nodiscard]] bool Build(const CGPSFile& source, bool sourceReadInPart);
    [[nodiscard]] bool Build(std::unique_ptr<CGPSFile>&& source, bool sourceReadInPart);
    [[nodiscard]] bool BuildFromModel(gps::Data&& data, bool sourceReadInPart);
    // A target the caller built itself (the collection), in place of Build.
    [[nodiscard]] bool Adopt(std::unique_ptr<CGPSFile> target, bool sourceReadInPart);
    // 2. Written and flushed to a temporary file with no name (beside the destination,
    // or in the temporary folder for a stream), read back by a follower as it is
    // written where the format can be read piece by piece. The target goes then.
    [[nodiscard]] bool Write();
    // 3. The written file read back as the format it was written as: every count of
    // what the target was built with must be found, and the reader must have read it
    // whole and undamaged.
    [[nodiscard]] bool Check();
    // 4. The checked file takes its name, or is sent to the stream.
    [[nodiscard]] bool Publish();
    // Drops the output, if any; nothing is left.
    void Abandon();

    // Build, Write, Check and Publish.
    [[nodiscard]] bool Run(std::unique_ptr<CGPSFile>&& source, bool sourceReadInPart);

    const ConvertOutcome& Outcome() const { return outcome_; }
    const ConversionRequest& Request() const { return request_; }
    // The temporary file's descriptor between Write and Publish, else -1.
    int Descriptor() const { return file_.Descriptor(); }

private:
    enum class Stage { New, Built, Written, Checked, Done, Failed };

    bool Fail(ConvertStep step);
    bool AddSourceLosses(const std::vector<ConversionLoss>& losses);
    // Whether the output would replace an existing file with one made from a source
    // read in part, which the request does not allow.
    bool WouldWorsen() const;
    bool Refused();
    bool CheckFollowed();
    bool CheckWhole();
    bool Decide();
    bool Send();

    const CGPSFileManager& manager_;
    ConversionRequest request_;
    ConvertOutcome outcome_;
    Stage stage_ = Stage::New;
    bool sourceReadInPart_ = false;
    // The code page of the source's texts, for an 8-bit target (null when unknown).
    const platform::CodePage* sourcePage_ = nullptr;
    std::unique_ptr<CGPSFile> target_;
    std::unique_ptr<FollowingReadBack> follower_;
    platform::AtomicFileWriter file_;
};
