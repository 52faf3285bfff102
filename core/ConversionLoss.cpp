#include "core/ConversionLoss.h"

namespace {

struct LossText {
    LossKind kind;
    const char* english;     // for more than one
    const char* englishOne;  // for exactly one
    const char* chinese;
};

// {count} stands for the number.
constexpr LossText kLossTexts[] = {
    {LossKind::Routes, "{count} routes were left out: the target format holds no routes",
     "1 route was left out: the target format holds no routes", "{count} 條航線未轉換: 此格式無法存放航線"},
    {LossKind::Texts, "{count} texts held characters that CP950 lacks; \"?\" stands in their place",
     "1 text held characters that CP950 lacks; \"?\" stands in their place",
     "{count} 段文字含有 CP950 沒有的字, 以 \"?\" 代替"},
    {LossKind::WayPoints, "{count} waypoints were left out: more than the target format holds",
     "1 waypoint was left out: more than the target format holds", "{count} 個航點未轉換: 超過此格式所能容納"},
    {LossKind::Tracks, "{count} tracks were left out: more than the target format holds",
     "1 track was left out: more than the target format holds", "{count} 條航跡未轉換: 超過此格式所能容納"},
    {LossKind::TrackPoints, "{count} track points were left out: more than the target format holds",
     "1 track point was left out: more than the target format holds", "{count} 個航跡點未轉換: 超過此格式所能容納"},
    {LossKind::Segments, "{count} track segments were joined to the segment before: the target format keeps none",
     "1 track segment was joined to the segment before: the target format keeps none",
     "{count} 個航跡分段併入前段: 此格式不分段"},
};

}  // namespace

void AddLoss(std::vector<ConversionLoss>& losses, LossKind kind, uint64_t count) {
    if (count == 0) return;
    for (ConversionLoss& loss : losses) {
        if (loss.kind == kind) {
            loss.count += count;
            return;
        }
    }
    losses.push_back({kind, count});
}

std::string DescribeLoss(const ConversionLoss& loss, Language language) {
    std::string text = language == Language::English ? "something was left out" : "有資料未轉換";
    for (const LossText& row : kLossTexts) {
        if (row.kind != loss.kind) continue;
        if (language == Language::English) {
            text = loss.count == 1 ? row.englishOne : row.english;
        } else {
            text = row.chinese;
        }
    }
    size_t at = text.find("{count}");
    if (at != std::string::npos) text.replace(at, 7, std::to_string(loss.count));
    return text;
}
