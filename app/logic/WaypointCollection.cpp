#include "app/logic/WaypointCollection.h"

#include <algorithm>
#include <new>
#include <optional>

#include "app/logic/KeywordMatch.h"
#include "app/logic/ListOrder.h"
#include "core/TextFields.h"
#include "core/FieldEncoding.h"
#include "core/TextCodePage.h"
#include "platform/CodePage.h"

CollectionResult CollectWaypoints(const CGPSFileManager& manager, const std::vector<CollectionSource>& sources,
                                  const std::string& keyword,
                                  const std::function<void(int32_t, int32_t)>& afterFile) {
    CollectionResult result;
    gps::Data collected;
    const KeywordMatcher matcher(keyword);
    for (const CollectionSource& source : sources) {
        OpenReport opened;
        std::optional<gps::Data> data;
        {
            std::unique_ptr<CGPSFile> file = manager.OpenFile(source.path, &opened);
            if (!file) {
                result.unreadable.push_back({source.fileName, std::move(opened)});
                continue;
            }
            data = ReadModel(*file);
        }
        if (!data) {
            // Read, but not held as GPS data: there was no memory for it.
            opened.parse.refusal.kind = ProblemKind::OutOfMemory;
            result.unreadable.push_back({source.fileName, std::move(opened)});
            continue;
        }
        ++result.filesRead;
        if (opened.parse.ReadInPart()) result.readInPart.push_back({source.fileName, std::move(opened)});
        for (gps::Waypoint& waypoint : data->waypoints) {
            if (!matcher.Matches(waypoint.name)) continue;
            result.matchLines.push_back(source.fileName + " " + waypoint.name);
            ++result.found;
            // The file's name goes before the waypoint's, so that waypoints of one name
            // from several files stay apart; it is cut once the code page is known.
            waypoint.name = source.fileName + "-" + waypoint.name;
            collected.waypoints.push_back(std::move(waypoint));
        }
        if (afterFile) afterFile(result.found, result.failed);
        if (result.found >= kCollectionLimit) break;
    }
    // A stable sort puts equal lines in the order found, as a sorted list box
    // inserting each line after its equals would.
    std::stable_sort(result.matchLines.begin(), result.matchLines.end(), ListBoxLess);
    // With no code page chosen, the collection is written in one that holds its names.
    const platform::CodePage& page =
        manager.AutomaticCodePage() ? WritingCodePage(collected, nullptr, manager.CodePage()) : manager.CodePage();
    for (gps::Waypoint& waypoint : collected.waypoints) {
        waypoint.name = CutToEncodedLength(waypoint.name, &page, kLabelledNameMax);
    }
    result.collected = manager.CreateCollectTarget();
    if (result.collected) result.collected->SetTextCodePage(page);
    bool built = false;
    if (result.collected) {
        try {
            built = result.collected->FromModel(collected);
        } catch (const std::bad_alloc&) {
            built = false;
        }
    }
    if (!built) {
        result.failed = result.found;
        if (result.collected) result.collected = manager.CreateCollectTarget();
        if (result.collected) result.collected->SetTextCodePage(page);
    }
    return result;
}

std::string CollectedName(const std::string& fileName, const std::string& name, const platform::CodePage& page) {
    return CutToEncodedLength(fileName + "-" + name, &page, kLabelledNameMax);
}

std::string CollectionCounterText(int32_t found, int32_t failed) {
    if (failed > 0) return std::to_string(found) + " - " + std::to_string(failed);
    return std::to_string(found);
}
