// A single waypoint of one GDB object added to another, for the collection of
// waypoints. A UTF-8 waypoint keeps its texts; one of an older code-page file has
// them converted as every import from CP950 does.
#include "core/TextFields.h"
#include "formats/convert/Conversions.h"
#include "formats/gdb/GDBFile.h"
#include "platform/CodePage.h"

namespace {

std::unique_ptr<CGDBChunkWayPoint> GDBWayPointFromGDB(const CGDBChunkWayPoint& source, const char* label) {
    auto chunk = std::make_unique<CGDBChunkWayPoint>();
    if (source.isUtf8) {
        // The label is file text in CP950; it joins a UTF-8 name only once converted,
        // or the name would mix two encodings.
        std::string labelUtf8 = label ? platform::Cp950ToUtf8(label) : std::string();
        chunk->Name = LabelledName(label ? labelUtf8.c_str() : nullptr, source.Name, true);
        chunk->Description = source.Description;
        CopyPlaceTexts(source, *chunk, [](const std::string& text) { return text; });
    } else {
        chunk->Name = GDBNameFromCp950(label, source.Name);
        chunk->Description = GDBDescriptionFromCp950(source.Description);
        CopyPlaceTexts(source, *chunk, GDBTextToUtf8);
    }
    CopyWayPointValues(source, *chunk);
    if (!chunk->Build()) return nullptr;
    return chunk;
}

}  // namespace

int GdbWayPointFromGdb(CGDBFile& target, const CGDBFile& source, int32_t index, const char* label) {
    if (index < 0 || index >= source.WayPointList().Count()) return 0;
    auto chunk = GDBWayPointFromGDB(source.WayPointList().At(static_cast<size_t>(index)), label);
    return chunk && target.AppendWayPointOfNewName(std::move(chunk)) ? 1 : 0;
}
