/*
 * Checks how a conversion's losses are gathered and told: AddLoss keeps one running count per kind
 * in a list, and DescribeLoss turns an entry into a sentence in the asked language.
 */
#include <gtest/gtest.h>

#include "core/ConversionLoss.h"

namespace {

// Losses of one kind add up into one entry; nothing is noted for a count of 0.
TEST(ConversionLoss, AddsUpByKind) {
    std::vector<ConversionLoss> losses;
    AddLoss(losses, LossKind::Routes, 2);
    AddLoss(losses, LossKind::Texts, 0);
    AddLoss(losses, LossKind::Texts, 1);
    AddLoss(losses, LossKind::Routes, 3);
    // Entries keep the order in which their kinds were first noted: Routes stays first with 2 + 3
    // = 5.
    ASSERT_EQ(losses.size(), 2u);
    EXPECT_EQ(losses[0].kind, LossKind::Routes);
    EXPECT_EQ(losses[0].count, 5u);
    EXPECT_EQ(losses[1].kind, LossKind::Texts);
    EXPECT_EQ(losses[1].count, 1u);
}

// English needs its own wording for a count of 1 ("1 route was", "3 routes were"). Whole sentences
// are compared, so a change of wording must be made here too.
TEST(ConversionLoss, SaysWhatWasLeftOutInEitherLanguage) {
    struct Case {
        ConversionLoss loss;
        Language language;
        const char* text;
    } cases[] = {
        {{LossKind::Routes, 3}, Language::English, "3 routes were left out: the target format holds no routes"},
        {{LossKind::Routes, 1}, Language::English, "1 route was left out: the target format holds no routes"},
        {{LossKind::Texts, 1}, Language::English,
         "1 text held characters that CP950 lacks; \"?\" stands in their place"},
        {{LossKind::TrackPoints, 12}, Language::TraditionalChinese, "12 個航跡點未轉換: 超過此格式所能容納"},
        {{LossKind::Segments, 1}, Language::TraditionalChinese, "1 個航跡分段併入前段: 此格式不分段"},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeLoss(c.loss, c.language), c.text);
}

}  // namespace
