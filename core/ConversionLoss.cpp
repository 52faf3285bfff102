/*
 * Keeps a list of what a conversion had to leave out or change, and turns each entry into a
 * sentence for a person or a short name for a program. While a conversion runs, AddLoss merges
 * counts into a list the caller owns. Afterwards DescribeLoss and LossKindName look up an entry's
 * kind in one constant table of texts, and DescribeLoss fills the count and subject into a copy of
 * the row's text. The functions share nothing but that table, which never changes, so they need no
 * set order of calls.
 */
#include "core/ConversionLoss.h"

namespace {

// One row of the table: a kind of loss and its texts. Rows are filled by position and the four
// texts have the same type, so two texts in the wrong order still compile and show up only in the
// output. A row must give all four: one left out would be a null pointer, which DescribeLoss would
// assign to a std::string and LossKindName would hand to its caller.
struct LossText {
    LossKind kind;
    const char* name;        // for machines
    // Also the form for a count of zero, since DescribeLoss picks the singular for exactly 1 and
    // this one for the rest.
    const char* english;     // for more than one
    // The singular texts spell out the 1 themselves and carry no {count}, so filling in the number
    // leaves them as they are.
    const char* englishOne;  // for exactly one
    // One form serves every count, because the Chinese sentence does not change between one and
    // many.
    const char* chinese;
};

// {count} stands for the number, {subject} for the loss's subject.
constexpr LossText kLossTexts[] = {
    {LossKind::Routes, "routes", "{count} routes were left out: the target format holds no routes",
     "1 route was left out: the target format holds no routes", "{count} 條航線未轉換: 此格式無法存放航線"},
    {LossKind::Texts, "texts", "{count} texts held characters that {subject} lacks; \"?\" stands in their place",
     "1 text held characters that {subject} lacks; \"?\" stands in their place",
     "{count} 段文字含有 {subject} 沒有的字, 以 \"?\" 代替"},
    {LossKind::WayPoints, "waypoints", "{count} waypoints were left out: more than the target format holds",
     "1 waypoint was left out: more than the target format holds", "{count} 個航點未轉換: 超過此格式所能容納"},
    {LossKind::Tracks, "tracks", "{count} tracks were left out: more than the target format holds",
     "1 track was left out: more than the target format holds", "{count} 條航跡未轉換: 超過此格式所能容納"},
    {LossKind::TrackPoints, "track-points", "{count} track points were left out: more than the target format holds",
     "1 track point was left out: more than the target format holds", "{count} 個航跡點未轉換: 超過此格式所能容納"},
    {LossKind::Segments, "segments",
     "{count} track segments were joined to the segment before: the target format keeps none",
     "1 track segment was joined to the segment before: the target format keeps none",
     "{count} 個航跡分段併入前段: 此格式不分段"},
    {LossKind::RoutePoints, "route-points", "{count} route points were left out: more than the target format holds",
     "1 route point was left out: more than the target format holds", "{count} 個航線點未轉換: 超過此格式所能容納"},
    {LossKind::LegPoints, "leg-points",
     "{count} points between route points were left out: the target format keeps only the route points",
     "1 point between route points was left out: the target format keeps only the route points",
     "{count} 個航線中間點未轉換: 此格式只存放航線點"},
    {LossKind::MapSets, "map-sets", "{count} map sets were left out: the target format holds none",
     "1 map set was left out: the target format holds none", "{count} 個地圖未轉換: 此格式無法存放地圖"},
    {LossKind::NamesShortened, "names-shortened",
     "{count} names were shortened to fit the target format (each still distinct)",
     "1 name was shortened to fit the target format (still distinct)", "{count} 個名稱過長, 已縮短 (不重複)"},
    {LossKind::TextsShortened, "texts-shortened", "{count} comments or descriptions were cut to fit the target format",
     "1 comment or description was cut to fit the target format", "{count} 段說明過長, 已截短"},
    {LossKind::Heights, "heights", "{count} heights were left out: the target format holds none there",
     "1 height was left out: the target format holds none there", "{count} 個高度未轉換: 此格式無法存放"},
    {LossKind::Times, "times", "{count} times were left out: the target format holds none there",
     "1 time was left out: the target format holds none there", "{count} 個時間未轉換: 此格式無法存放"},
    {LossKind::TimesOutOfRange, "times-out-of-range",
     "{count} times were left out: they lie outside the dates the target format can count",
     "1 time was left out: it lies outside the dates the target format can count",
     "{count} 個時間未轉換: 超出此格式可記錄的日期"},
    {LossKind::Depths, "depths", "{count} depths were left out: the target format holds none there",
     "1 depth was left out: the target format holds none there", "{count} 個深度未轉換: 此格式無法存放"},
    {LossKind::Temperatures, "temperatures", "{count} temperatures were left out: the target format holds none there",
     "1 temperature was left out: the target format holds none there", "{count} 個溫度未轉換: 此格式無法存放"},
    {LossKind::Proximities, "proximities", "{count} proximity distances were left out: the target format holds none",
     "1 proximity distance was left out: the target format holds none", "{count} 個接近警示距離未轉換: 此格式無法存放"},
    {LossKind::Links, "links", "{count} links were left out: the target format holds none there",
     "1 link was left out: the target format holds none there", "{count} 個連結未轉換: 此格式無法存放"},
    {LossKind::Places, "places",
     "{count} addresses (city, state, facility, street) were left out: the target format holds none",
     "1 address (city, state, facility, street) was left out: the target format holds none",
     "{count} 個地址 (城市, 州省, 設施, 街道) 未轉換: 此格式無法存放"},
    {LossKind::Comments, "comments", "{count} comments were left out: the target format holds only a description",
     "1 comment was left out: the target format holds only a description", "{count} 段註解未轉換: 此格式只存放說明"},
    {LossKind::Symbols, "symbols",
     "{count} symbols the target format lacks were replaced by its plain waypoint symbol",
     "1 symbol the target format lacks was replaced by its plain waypoint symbol",
     "{count} 個航點圖示此格式沒有, 以一般航點圖示代替"},
    {LossKind::Colours, "colours", "{count} colours were left out: the target format holds none there",
     "1 colour was left out: the target format holds none there", "{count} 個顏色未轉換: 此格式無法存放"},
    {LossKind::OtherCourses, "other-courses",
     "{count} routes and tracks were left out: a course file holds one course",
     "1 route or track was left out: a course file holds one course", "{count} 條航線或航跡未轉換: 路線檔只存放一條路線"},
    {LossKind::Positions, "positions",
     "{count} points lay off the globe: those without a number were left out, those beyond a pole held there",
     "1 point lay off the globe: left out without a number, or held at the pole beyond which it lay",
     "{count} 個點的座標無效: 非數值者未轉換, 超過極點者以極點代替"},
    {LossKind::OffCourse, "off-course",
     "{count} waypoints were left out: they lie more than 50 m from the course",
     "1 waypoint was left out: it lies more than 50 m from the course", "{count} 個航點未轉換: 距離路線超過 50 公尺"},
    {LossKind::MadeUpTimes, "made-up-times",
     "{count} points of the course were given times at a steady 20 km/h: the source's times were missing or out of order",
     "1 point of the course was given a time at a steady 20 km/h: the source's time was missing or out of order",
     "{count} 個路線點的時間以每小時 20 公里等速推算: 來源缺少時間或時間順序錯亂"},
    {LossKind::RoutePointNames, "route-point-names",
     "{count} names of route points were left out: the target format keeps only the route's line",
     "1 name of a route point was left out: the target format keeps only the route's line",
     "{count} 個航線點名稱未轉換: 此格式只存放航線的路徑"},
    {LossKind::Descriptions, "descriptions",
     "{count} comments or descriptions were left out: the target format holds none there",
     "1 comment or description was left out: the target format holds none there",
     "{count} 段註解或說明未轉換: 此格式無法存放"},
    {LossKind::HeartRates, "heart-rates", "{count} heart rates were left out: the target format holds none there",
     "1 heart rate was left out: the target format holds none there", "{count} 個心率未轉換: 此格式無法存放"},
    {LossKind::Cadences, "cadences", "{count} cadences were left out: the target format holds none there",
     "1 cadence was left out: the target format holds none there", "{count} 個踏頻未轉換: 此格式無法存放"},
    {LossKind::Powers, "powers", "{count} power values were left out: the target format holds none there",
     "1 power value was left out: the target format holds none there", "{count} 個功率未轉換: 此格式無法存放"},
    {LossKind::Speeds, "speeds", "{count} speeds were left out: the target format holds none there",
     "1 speed was left out: the target format holds none there", "{count} 個速度未轉換: 此格式無法存放"},
    {LossKind::Distances, "distances", "{count} distances were left out: the target format holds none there",
     "1 distance was left out: the target format holds none there", "{count} 個累計距離未轉換: 此格式無法存放"},
    {LossKind::Courses, "courses", "{count} headings were left out: the target format holds none there",
     "1 heading was left out: the target format holds none there", "{count} 個航向未轉換: 此格式無法存放"},
    {LossKind::FixQualities, "fix-qualities",
     "{count} fix qualities (satellites, dilution of precision, fix type) were left out: the target format holds none",
     "1 fix quality (satellites, dilution of precision, fix type) was left out: the target format holds none",
     "{count} 個定位品質 (衛星數, 精度因子, 定位類型) 未轉換: 此格式無法存放"},
    {LossKind::PointTexts, "point-texts",
     "{count} names, comments, descriptions or links of track points were left out: the target format holds none",
     "1 name, comment, description or link of a track point was left out: the target format holds none",
     "{count} 個航跡點的名稱, 註解, 說明或連結未轉換: 此格式無法存放"},
    {LossKind::Sources, "sources", "{count} position sources were left out: the target format holds none",
     "1 position source was left out: the target format holds none", "{count} 個座標來源未轉換: 此格式無法存放"},
    {LossKind::Types, "types", "{count} types were left out: the target format holds none",
     "1 type was left out: the target format holds none", "{count} 個類型未轉換: 此格式無法存放"},
    {LossKind::Polygons, "polygons", "{count} areas were left out: the target format holds no areas",
     "1 area was left out: the target format holds no areas", "{count} 個區域未轉換: 此格式無法存放區域"},
    {LossKind::ExtensionData, "extension-data",
     "extension data of {count} points was left out: Wayfold does not know it",
     "extension data of 1 point was left out: Wayfold does not know it",
     "{count} 個點的延伸資料未轉換: Wayfold 不認得"},
    {LossKind::OpaqueRoutes, "opaque-routes",
     "{count} routes whose layout Wayfold cannot read were left out: only their own format holds them",
     "1 route whose layout Wayfold cannot read was left out: only its own format holds it",
     "{count} 條無法解讀的航線未轉換: 只有原格式能存放"},
    {LossKind::TrackPointsSimplified, "track-points-simplified",
     "{count} track points were dropped: tracks longer than the target format holds were simplified to fit, "
     "keeping their shape, first and last points",
     "1 track point was dropped: a track longer than the target format holds was simplified to fit, "
     "keeping its shape, first and last points",
     "{count} 個航跡點被刪除: 航跡點數超過此格式所能容納, 已簡化航跡 (保留形狀與起點終點)"},
};

// Walks the table from the top and returns the first row of the kind, so a second row for the same
// kind would never be used. The order of the rows has no other effect. The pointer leads into the
// constant table and stays valid for the whole run; callers must test it for null before reading a
// text.
const LossText* FindLossText(LossKind kind) {
    for (const LossText& row : kLossTexts) {
        if (row.kind == kind) return &row;
    }
    // A kind added to the enum without a row still compiles and ends up here; both callers then
    // fall back to a general wording instead of failing.
    return nullptr;
}

// Replaces the first occurrence of field in text, in place. A text without the field is left
// unchanged, which lets DescribeLoss ask for both fields whatever the row holds. A second
// occurrence would stay in the sentence as it is, so a row can use each field once.
void ReplaceField(std::string& text, const std::string& field, const std::string& value) {
    size_t at = text.find(field);
    // The length replaced is the field's, not the value's, so the text grows or shrinks to fit:
    // "{count} routes" with 12 becomes "12 routes".
    if (at != std::string::npos) text.replace(at, field.size(), value);
}

}  // namespace

// Adds count to the entry with the same kind and subject, or appends a new entry. A list filled
// only through here therefore has one entry for each pair, in the order the pairs first came up.
// Three Texts losses for one code page and then two more for the same page give one entry of 5;
// two for another page give an entry of their own.
void AddLoss(std::vector<ConversionLoss>& losses, LossKind kind, uint64_t count, const std::string& subject) {
    // Callers can pass a count without testing it first: nothing lost leaves no entry, so no
    // sentence about 0 items is shown.
    if (count == 0) return;
    for (ConversionLoss& loss : losses) {
        // Both must match. Merging by kind alone would add up texts lost to different subjects and
        // name just the first of them.
        if (loss.kind == kind && loss.subject == subject) {
            loss.count += count;
            return;
        }
    }
    // The values go in by position: kind, count, subject. The subject is copied, so the caller's
    // string need not outlive the call.
    losses.push_back({kind, count, subject});
}

// Builds the sentence in two stages: choose a text by kind, language and number, then fill in its
// fields. For a Routes loss with count 3 in English it takes the plural text and returns "3 routes
// were left out: the target format holds no routes"; with count 1 it returns the singular text
// unchanged.
std::string DescribeLoss(const ConversionLoss& loss, Language language) {
    const LossText* row = FindLossText(loss.kind);
    std::string text;
    if (!row) {
        // This fallback has no fields, so the two replacements below do nothing to it and the
        // count is not shown.
        text = language == Language::English ? "something was left out" : "有資料未轉換";
    } else if (language == Language::English) {
        text = loss.count == 1 ? row->englishOne : row->english;
    } else {
        // Any language other than English gets the Chinese text, here and in the fallback above; a
        // third language would need a column in the table and a branch in both places.
        text = row->chinese;
    }
    // The count goes in before the subject, so a subject that happened to contain "{count}" would
    // be shown as written and not be replaced by the number.
    ReplaceField(text, "{count}", std::to_string(loss.count));
    // A loss noted without a subject is described as CP950. This shows only in rows that have a
    // {subject} field, such as Texts; for the others the value is worked out and then not used.
    ReplaceField(text, "{subject}", loss.subject.empty() ? std::string("CP950") : loss.subject);
    return text;
}

// The returned text is a constant that lives as long as the program, so callers may keep the
// pointer and must not free it. It does not depend on language or count, unlike the sentence from
// DescribeLoss.
const char* LossKindName(LossKind kind) {
    const LossText* row = FindLossText(kind);
    // Kinds without a row all share the name "other", so a program reading the names cannot tell
    // them apart.
    return row ? row->name : "other";
}
