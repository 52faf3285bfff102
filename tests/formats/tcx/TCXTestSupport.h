// Fixtures of the TCX tests: documents as text, the cut real files beside the tests,
// the parse of either, and what a model written as TCX looks like.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GpsData.h"
#include "core/ParseReport.h"
#include "formats/tcx/TCXFile.h"

namespace tcxtest {

// A TCX v2 document (with the ActivityExtension declared as ns3) around body (the
// children of TrainingCenterDatabase).
std::string Document(const std::string& body);
// One trackpoint with a time (seconds after 2020-01-01T00:00:00Z) and what else is given.
std::string Trackpoint(int second, const std::string& inside);

// The text of a fixture of tests/formats/tcx/fixtures.
std::string Fixture(const std::string& name);

struct ParsedTcx {
    std::unique_ptr<CGPSFile> file;
    ParseReport report;
    const CTCXFile& Tcx() const { return static_cast<const CTCXFile&>(*file); }
    // The model of the file; fails the test when there is no file.
    gps::Data Model() const;
};
ParsedTcx ParseTcx(const std::string& text);

// data built as TCX and written.
struct WrittenTcx {
    std::unique_ptr<CTCXFile> file;
    std::string text;
};
WrittenTcx WriteTcx(const gps::Data& data);

// The loss of kind noted on file, 0 when none.
uint64_t LossCount(const CGPSFile& file, LossKind kind);

}  // namespace tcxtest
