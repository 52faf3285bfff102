/*
 * Turns the text of one transform option into fields of Options, or into a message saying what is
 * wrong with it. ApplyTransformOption picks a reader by name; the readers split, trim and parse
 * the text with the small helpers above them and check ranges. A reader writes to Options only
 * after its whole value has passed, so a refused value leaves the earlier settings alone. Readers
 * word the problem without the option's name, which ApplyTransformOption puts in front.
 */
#include "core/transforms/OptionParsing.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using gps::transforms::Options;

// This table only describes the options to callers. ApplyTransformOption compares names by itself,
// so a new option needs an entry here and a branch there.
constexpr std::array kOptions{
    TransformOption{"--only", TransformValue::Required, "waypoints,routes,tracks", false},
    TransformOption{"--crop", TransformValue::Required, "S,W,N,E", false},
    TransformOption{"--privacy", TransformValue::Required, "LAT,LON,METRES", true},
    TransformOption{"--time-shift", TransformValue::Required, "\xC2\xB1SECONDS|\xC2\xB1HH:MM[:SS]", false},
    TransformOption{"--split-tracks", TransformValue::Required, "day|gap=MINUTES", false},
    TransformOption{"--reverse", TransformValue::None, "", false},
    TransformOption{"--simplify", TransformValue::Required, "COUNT", false},
    TransformOption{"--simplify-error", TransformValue::Required, "METRES", false},
    TransformOption{"--tracks-to-routes", TransformValue::Optional, "COUNT", false},
    TransformOption{"--routes-to-tracks", TransformValue::None, "", false},
};

// A time shift beyond this many milliseconds (about 3,000 years) is a typing mistake,
// and would run a time out of what the model holds.
constexpr int64_t kLongestShiftMilliseconds = 100'000'000'000'000;

// The parts are views into text and live no longer than it does. Empty parts are kept: "1,,2"
// gives three parts, a trailing separator gives an empty last one, and an empty text gives one
// empty part. Callers rely on this to refuse a missing entry.
std::vector<std::string_view> SplitList(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Takes off spaces only; a tab stays and makes the parse fail.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::optional<double> Number(std::string_view text) {
    text = Trim(text);
    // std::from_chars takes a minus sign but no plus, so a plus is removed by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must end exactly at the end of the text, or "12m" would pass as 12. The finite check
    // is needed because from_chars also reads "inf" and "nan".
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint64_t> WholeNumber(std::string_view text) {
    text = Trim(text);
    uint64_t value = 0;
    // For an unsigned type from_chars accepts no sign, so "-5" and "+5" both fail, and a number
    // too big for 64 bits is reported as a failure instead of wrapping.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool Latitude(double value) { return value >= -90 && value <= 90; }
bool Longitude(double value) { return value >= -180 && value <= 180; }

// Reads a list of numbers of a known length, or says what was wrong with it.
std::optional<std::vector<double>> Numbers(std::string_view value, size_t count, std::string& problem) {
    const std::vector<std::string_view> parts = SplitList(value, ',');
    // The count is checked before any part is parsed, so "1,2,x" given for four numbers is told
    // about its length, not about the x.
    if (parts.size() != count) {
        problem = "needs " + std::to_string(count) + " numbers separated by commas, not " +
                  std::to_string(parts.size());
        return std::nullopt;
    }
    std::vector<double> numbers;
    for (std::string_view part : parts) {
        const std::optional<double> number = Number(part);
        if (!number) {
            problem = "\"" + std::string(part) + "\" is not a number";
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    return numbers;
}

bool ReadOnly(std::string_view value, Options& options, std::string& problem) {
    // Works on a copy, so that "routes,foo" fails without having changed any flag. All three flags
    // start off, so a second use replaces the first instead of adding to it.
    Options kept = options;
    kept.keepWaypoints = kept.keepRoutes = kept.keepTracks = false;
    for (std::string_view kind : SplitList(value, ',')) {
        kind = Trim(kind);
        if (kind == "waypoints" || kind == "waypoint") {
            kept.keepWaypoints = true;
        } else if (kind == "routes" || kind == "route") {
            kept.keepRoutes = true;
        } else if (kind == "tracks" || kind == "track") {
            kept.keepTracks = true;
        } else {
            problem = "\"" + std::string(kind) + "\" is none of waypoints, routes, tracks";
            return false;
        }
    }
    options = kept;
    return true;
}

bool ReadCrop(std::string_view value, Options& options, std::string& problem) {
    const std::optional<std::vector<double>> numbers = Numbers(value, 4, problem);
    if (!numbers) return false;
    // The numbers fill the box in the typed order: south, west, north, east.
    const gps::transforms::Box box{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
    if (!Latitude(box.south) || !Latitude(box.north)) {
        problem = "latitudes lie between -90 and 90";
        return false;
    }
    if (!Longitude(box.west) || !Longitude(box.east)) {
        problem = "longitudes lie between -180 and 180";
        return false;
    }
    // Only south and north are compared. West may be greater than east, so "-20,170,-10,-170" is
    // accepted.
    if (box.south > box.north) {
        problem = "the south edge lies north of the north edge (the order is S,W,N,E)";
        return false;
    }
    options.crop = box;
    return true;
}

bool ReadPrivacy(std::string_view value, Options& options, std::string& problem) {
    const std::optional<std::vector<double>> numbers = Numbers(value, 3, problem);
    if (!numbers) return false;
    const gps::transforms::Circle circle{(*numbers)[0], (*numbers)[1], (*numbers)[2]};
    if (!Latitude(circle.latitude)) {
        problem = "the latitude lies between -90 and 90";
        return false;
    }
    if (!Longitude(circle.longitude)) {
        problem = "the longitude lies between -180 and 180";
        return false;
    }
    if (!(circle.metres > 0)) {
        problem = "the radius must be more than 0 metres";
        return false;
    }
    // Adds a circle where the other readers overwrite, which is what makes this option repeatable.
    options.privacy.push_back(circle);
    return true;
}

// ±SECONDS (with up to three decimals) or ±HH:MM[:SS].
std::optional<int64_t> ShiftMilliseconds(std::string_view text) {
    text = Trim(text);
    int64_t sign = 1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    // WholeNumber trims spaces, so without this check "+ 5" would pass as 5. A second sign is
    // refused here as well.
    if (text.empty() || text.front() == '+' || text.front() == '-' || text.front() == ' ') return std::nullopt;
    int64_t milliseconds = 0;
    if (text.find(':') == std::string_view::npos) {
        const size_t point = text.find('.');
        // Without a point, substr takes the whole text. With nothing before the point, as in ".5",
        // the seconds are empty and the value is refused.
        const std::optional<uint64_t> seconds = WholeNumber(text.substr(0, point));
        // The limit is tested before multiplying by 1000, so the product cannot overflow: at most
        // 100,000,000,000 seconds get through.
        if (!seconds || *seconds > static_cast<uint64_t>(kLongestShiftMilliseconds / 1000)) return std::nullopt;
        milliseconds = static_cast<int64_t>(*seconds) * 1000;
        if (point != std::string_view::npos) {
            const std::string_view fraction = text.substr(point + 1);
            // More than three decimals are refused, not rounded, as the result is in whole
            // milliseconds.
            if (fraction.empty() || fraction.size() > 3 || !WholeNumber(fraction)) return std::nullopt;
            int64_t part = static_cast<int64_t>(*WholeNumber(fraction));
            // Scales the decimals to thousandths by how many were typed. For "-1.5" the part 5
            // becomes 50, then 500, and the result is -1500; "1.05" has two digits, so 5 becomes
            // 50 and the result is 1050.
            for (size_t digits = fraction.size(); digits < 3; ++digits) part *= 10;
            milliseconds += part;
        }
    } else {
        // A colon was found, so there are at least two parts, and the first is always hours:
        // "1:30" is 1 * 3600 + 30 * 60 = 5400 seconds, or 5,400,000 milliseconds. Seconds that are
        // not given stay 0.
        const std::vector<std::string_view> parts = SplitList(text, ':');
        if (parts.size() > 3) return std::nullopt;
        std::array<uint64_t, 3> values{};
        for (size_t i = 0; i < parts.size(); ++i) {
            // Minutes and seconds are two digits each, below 60.
            const std::optional<uint64_t> part = WholeNumber(parts[i]);
            if (!part || (i > 0 && (parts[i].size() != 2 || *part >= 60))) return std::nullopt;
            values[i] = *part;
        }
        // Hours may have any number of digits, so they need their own limit, 27,777,777, before
        // the multiplication below.
        if (values[0] > static_cast<uint64_t>(kLongestShiftMilliseconds / 3'600'000)) return std::nullopt;
        milliseconds = static_cast<int64_t>((values[0] * 3600 + values[1] * 60 + values[2]) * 1000);
    }
    return sign * milliseconds;
}

bool ReadTimeShift(std::string_view value, Options& options, std::string& problem) {
    const std::optional<int64_t> milliseconds = ShiftMilliseconds(value);
    if (!milliseconds) {
        problem = "\"" + std::string(value) + "\" is neither \xC2\xB1SECONDS nor \xC2\xB1HH:MM[:SS]";
        return false;
    }
    // Reached by values that parse but come to nothing, such as "0", "-0" or "00:00".
    if (*milliseconds == 0) {
        problem = "a shift of no time changes nothing";
        return false;
    }
    options.timeShiftMilliseconds = *milliseconds;
    return true;
}

bool ReadSplit(std::string_view value, Options& options, std::string& problem) {
    value = Trim(value);
    if (value == "day") {
        options.split = gps::transforms::SplitRule::Day;
        // Clears the minutes an earlier gap rule may have set, so that rule and gap agree.
        options.splitGapMinutes = 0;
        return true;
    }
    constexpr std::string_view kGap = "gap=";
    // substr cuts at the end of a shorter value, so this comparison needs no length check first.
    if (value.substr(0, kGap.size()) == kGap) {
        const std::optional<uint64_t> minutes = WholeNumber(value.substr(kGap.size()));
        // A gap of more than a hundred years splits nothing that has times.
        if (!minutes || *minutes == 0 || *minutes > 60ull * 24 * 366 * 100) {
            problem = "the gap is a whole number of minutes, at least 1";
            return false;
        }
        options.split = gps::transforms::SplitRule::Gap;
        options.splitGapMinutes = static_cast<int64_t>(*minutes);
        return true;
    }
    problem = "\"" + std::string(value) + "\" is neither day nor gap=MINUTES";
    return false;
}

// Shared by the two options that take a count. The floor of 2 matches the line simplifier, which
// keeps both ends of a line whatever the limit.
std::optional<size_t> PointCount(std::string_view value, std::string& problem) {
    const std::optional<uint64_t> count = WholeNumber(value);
    if (!count || *count < 2) {
        problem = "\"" + std::string(value) + "\" is no count of points of at least 2 (the first and the last)";
        return std::nullopt;
    }
    return static_cast<size_t>(*count);
}

bool ReadSimplifyError(std::string_view value, Options& options, std::string& problem) {
    const std::optional<double> metres = Number(value);
    // Zero and negative distances are refused along with text that is no number.
    if (!metres || !(*metres > 0)) {
        problem = "\"" + std::string(value) + "\" is no distance of more than 0 metres";
        return false;
    }
    options.simplifyMetres = *metres;
    return true;
}

// The flag is only ever set, so giving the option twice does not switch it off again.
bool ReadNoValue(std::string_view value, bool& flag, std::string& problem) {
    if (!value.empty()) {
        problem = "takes no value";
        return false;
    }
    flag = true;
    return true;
}

}  // namespace

std::span<const TransformOption> TransformOptions() { return kOptions; }

// Any number of leading dashes is dropped, so "--crop" and "crop" are the same. The error text is
// written only on failure: "simplify" with "1" gives "option --simplify: " followed by the
// complaint of PointCount.
bool ApplyTransformOption(std::string_view name, std::string_view value, Options& options, std::string& error) {
    while (!name.empty() && name.front() == '-') name.remove_prefix(1);
    std::string problem;
    bool known = true;
    bool read = false;
    if (name == "only") {
        read = ReadOnly(value, options, problem);
    } else if (name == "crop") {
        read = ReadCrop(value, options, problem);
    } else if (name == "privacy") {
        read = ReadPrivacy(value, options, problem);
    } else if (name == "time-shift") {
        read = ReadTimeShift(value, options, problem);
    } else if (name == "split-tracks") {
        read = ReadSplit(value, options, problem);
    } else if (name == "reverse") {
        read = ReadNoValue(value, options.reverse, problem);
    } else if (name == "simplify") {
        const std::optional<size_t> count = PointCount(value, problem);
        // Assigned only when the count is good, since an empty optional would wipe out an earlier
        // valid setting.
        if (count) options.simplifyCount = count;
        read = count.has_value();
    } else if (name == "simplify-error") {
        read = ReadSimplifyError(value, options, problem);
    } else if (name == "tracks-to-routes") {
        // A missing or blank value means the default of 50 points; anything else must be a valid
        // count.
        const std::optional<size_t> count = Trim(value).empty() ? kDefaultRoutePoints : PointCount(value, problem);
        if (count) options.tracksToRoutes = count;
        read = count.has_value();
    } else if (name == "routes-to-tracks") {
        read = ReadNoValue(value, options.routesToTracks, problem);
    } else {
        known = false;
    }
    // An unknown name leaves read false too, so both failures return false and differ only in
    // their message.
    if (!known) {
        error = "unknown option --" + std::string(name);
    } else if (!read) {
        error = "option --" + std::string(name) + ": " + problem;
    }
    return read;
}
