/*
 * Turns short snippets into TCX documents and runs texts through the parser or models through the
 * writer. A test joins Trackpoint texts into a body, wraps it with Document and passes it to
 * ParseTcx; WriteTcx goes the other way, and its text can be parsed again. Problems inside these
 * helpers are noted with EXPECT, which does not stop the test, so callers still have to check the
 * file before they use it.
 */
#include "TCXTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ByteSink.h"

namespace tcxtest {

std::string Document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\" "
           "xmlns:ns3=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\">" +
           body + "</TrainingCenterDatabase>\n";
}

std::string Trackpoint(int second, const std::string& inside) {
    char time[64];
    // The hour is fixed at 00, so second has to stay below 3600; 75 gives 00:01:15.
    std::snprintf(time, sizeof time, "2020-01-01T00:%02d:%02dZ", second / 60, second % 60);
    return std::string("<Trackpoint><Time>") + time + "</Time>" + inside + "</Trackpoint>";
}

std::string Fixture(const std::string& name) {
    std::filesystem::path path = std::filesystem::path(WAYFOLD_TEST_FOLDER) / "fixtures" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

gps::Data ParsedTcx::Model() const {
    EXPECT_TRUE(file);
    return file ? file->ToModel() : gps::Data{};
}

ParsedTcx ParseTcx(const std::string& text) {
    ParsedTcx parsed;
    CTCXFile prototype;
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    parsed.file = prototype.Parse(bytes, parsed.report);
    return parsed;
}

WrittenTcx WriteTcx(const gps::Data& data) {
    WrittenTcx written;
    written.file = std::make_unique<CTCXFile>();
    EXPECT_TRUE(written.file->FromModel(data));
    ByteSink sink;
    EXPECT_TRUE(written.file->Serialize(sink));
    written.text.assign(sink.Bytes().begin(), sink.Bytes().end());
    return written;
}

uint64_t LossCount(const CGPSFile& file, LossKind kind) {
    uint64_t count = 0;
    for (const ConversionLoss& loss : file.Losses()) {
        if (loss.kind == kind) count += loss.count;
    }
    return count;
}

}  // namespace tcxtest
