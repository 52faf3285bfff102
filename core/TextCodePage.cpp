#include "core/TextCodePage.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Calls each with every text of data that an 8-bit format may write; stops when each
// returns false.
bool ForEachText(const gps::Data& data, const std::function<bool(const std::string&)>& each) {
    for (const std::string* text : {&data.facts.name, &data.facts.description}) {
        if (!each(*text)) return false;
    }
    auto waypoint = [&](const gps::Waypoint& w) {
        for (const std::string* text : {&w.name, &w.comment, &w.description, &w.city, &w.state, &w.facility, &w.address}) {
            if (!each(*text)) return false;
        }
        return true;
    };
    for (const gps::Waypoint& w : data.waypoints) {
        if (!waypoint(w)) return false;
    }
    for (const gps::Route& route : data.routes) {
        if (!each(route.name) || !each(route.description)) return false;
        for (const gps::RoutePoint& point : route.points) {
            if (!waypoint(point.waypoint)) return false;
        }
    }
    for (const gps::Track& track : data.tracks) {
        if (!each(track.name)) return false;
    }
    return true;
}

bool IsAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// How many characters of data's texts page lacks, counting no further than limit.
size_t LackingCharacters(const gps::Data& data, const platform::CodePage& page, size_t limit) {
    size_t lacking = 0;
    ForEachText(data, [&](const std::string& text) {
        if (IsAscii(text)) return true;
        size_t lacked = 0;
        (void)platform::Utf8ToCodePage(text, page, &lacked);
        lacking += lacked;
        return lacking < limit;
    });
    return lacking;
}

}  // namespace

void AssignTextCodePage(CGPSFile& file, const platform::CodePage* chosen, const platform::CodePage& localePage) {
    std::string texts = file.CodePageTextBytes();
    if (chosen) {
        file.SetTextCodePage(*chosen, texts.empty() ? platform::CodePageOrigin::NoTexts : platform::CodePageOrigin::Chosen);
        return;
    }
    platform::CodePageFinding found = platform::FindTextCodePage(texts, localePage);
    // A file with no text in a code page keeps the one its inspection tree has always
    // been shown in (the UTF-8 formats build their tree lines in CP950).
    if (found.origin == platform::CodePageOrigin::NoTexts) found.page = &platform::DefaultCodePage();
    file.SetTextCodePage(*found.page, found.origin);
}

const platform::CodePage& WritingCodePage(const gps::Data& data, const platform::CodePage* sourcePage,
                                          const platform::CodePage& localePage) {
    std::vector<const platform::CodePage*> candidates;
    if (sourcePage) candidates.push_back(sourcePage);
    candidates.push_back(&localePage);
    for (const platform::CodePage& page : platform::CodePages()) candidates.push_back(&page);
    const platform::CodePage* best = &localePage;
    size_t fewest = std::numeric_limits<size_t>::max();
    for (const platform::CodePage* page : candidates) {
        size_t lacking = LackingCharacters(data, *page, fewest);
        if (lacking < fewest) {
            fewest = lacking;
            best = page;
        }
        if (fewest == 0) break;
    }
    return *best;
}

const platform::CodePage* CodePageOfTexts(const CGPSFile& file) {
    return file.TextCodePageOrigin() == platform::CodePageOrigin::NoTexts ? nullptr : &file.TextCodePage();
}
