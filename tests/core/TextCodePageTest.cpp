// The code page of a file read with none chosen (found from its texts, else the
// locale's) in every 8-bit format, and the code page an 8-bit target is written in.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/GPSFileManager.h"
#include "core/TextCodePage.h"
#include "formats/FormatRegistry.h"
#include "platform/CodePage.h"
#include "support/TestFiles.h"

namespace {

using platform::CodePageOrigin;

const platform::CodePage& Page(const char* name) { return *platform::FindCodePage(name); }

gps::Data Named(const std::vector<std::string>& names) {
    gps::Data data;
    double latitude = 46.5;
    for (const std::string& name : names) {
        gps::Waypoint w;
        w.name = name;
        w.latitude = latitude;
        w.longitude = 7.25;
        latitude += 0.125;
        data.waypoints.push_back(w);
    }
    return data;
}

const std::vector<std::string> kWestern = {"Himmelmühle", "Boissière-École", "Borgarfjörður"};

TEST(WritingCodePage, TakesTheFirstOfSourceLocaleAndOthersThatHoldsTheTexts) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        const char* source;  // null: the source had no texts in a code page
        const char* locale;
        const char* written;
    } cases[] = {
        {"source_holds_them", kWestern, "cp1252", "cp950", "cp1252"},
        {"ascii_keeps_the_source", {"HOME"}, "cp1250", "cp1252", "cp1250"},
        {"utf8_source_locale_holds_them", kWestern, nullptr, "cp1252", "cp1252"},
        {"neither_holds_them", {"台北車站"}, "cp1252", "cp1252", "cp950"},
        {"only_a_later_one_holds_them", {"台北車站", "Boissière"}, "cp1252", "cp1252", "GBK"},
        {"japanese_from_gpx", {"東京タワー"}, nullptr, "cp1252", "Shift_JIS"},
        // None holds Greek and Chinese together: the page that lacks the fewest.
        {"none_holds_them", {"Αθήνα Θεσσαλονίκη Κρήτη Ρόδος", "台北"}, nullptr, "cp1252", "cp1253"},
    };
    for (const Case& c : cases) {
        const platform::CodePage* source = c.source ? &Page(c.source) : nullptr;
        EXPECT_STREQ(WritingCodePage(Named(c.texts), source, Page(c.locale)).name, c.written) << c.name;
    }
}

// Every 8-bit format gives the bytes of its texts, so that a file written in Western
// Europe reads right on a machine set to Taiwan; GDB files are written with UTF-8
// texts and have none.
TEST(TextCodePage, EveryEightBitFormatIsReadInTheCodePageFoundFromItsTexts) {
    struct Case {
        const char* extension;
        CodePageOrigin origin;
    } cases[] = {
        {"mps", CodePageOrigin::Found}, {"gtm", CodePageOrigin::Found}, {"evo", CodePageOrigin::Found},
        {"wtr", CodePageOrigin::Found}, {"gdb", CodePageOrigin::NoTexts}, {"gpx", CodePageOrigin::NoTexts},
    };
    TempDir dir;
    CGPSFileManager writer(CreateFormatPrototypes());
    writer.SetCodePage(Page("cp1252"));
    CGPSFileManager reader(CreateFormatPrototypes());
    reader.SetAutomaticCodePage(Page("cp950"));
    const gps::Data data = Named({"Mühle", "Église", "Fjörður"});  // short enough for every format
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        int32_t index = -1;
        for (int32_t i = 0; i < writer.GetFormatCount(); ++i) {
            if (writer.GetFormat(i)->GetExtension() == c.extension) index = i;
        }
        ASSERT_GE(index, 0);
        std::string path = dir.File(std::string("western.") + c.extension);
        ConvertOutcome outcome;
        ASSERT_TRUE(writer.ConvertModel(data, index, path, &outcome)) << static_cast<int>(outcome.step);
        std::unique_ptr<CGPSFile> file = reader.OpenFile(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->TextCodePageOrigin(), c.origin);
        if (c.origin == CodePageOrigin::Found) EXPECT_STREQ(file->TextCodePage().name, "cp1252");
        std::optional<gps::Data> read = ReadModel(*file);
        ASSERT_TRUE(read);
        // GTM puts names that start in a double-byte character first.
        std::vector<std::string> names;
        for (const gps::Waypoint& w : read->waypoints) names.push_back(w.name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Fjörður", "Mühle", "Église"}));
    }
}

// A chosen code page decides; with none chosen, a target is written in one that holds
// its texts.
TEST(TextCodePage, TheRegistryWritesInTheSourcesCodePageUnlessOneIsChosen) {
    TempDir dir;
    CGPSFileManager writer(CreateFormatPrototypes());
    writer.SetCodePage(Page("cp1252"));
    ASSERT_TRUE(writer.ConvertModel(Named(kWestern), 0, dir.File("western.mps")));

    CGPSFileManager automatic(CreateFormatPrototypes());
    automatic.SetAutomaticCodePage(Page("cp950"));
    std::unique_ptr<CGPSFile> source = automatic.OpenFile(dir.File("western.mps"));
    ASSERT_TRUE(source);
    EXPECT_STREQ(CodePageOfTexts(*source)->name, "cp1252");
    ConvertOutcome outcome;
    std::unique_ptr<CGPSFile> target =
        automatic.BuildTargetFromModel(source->ToModel(), 0, WriteOptions{}, outcome, CodePageOfTexts(*source));
    ASSERT_TRUE(target);
    EXPECT_STREQ(target->TextCodePage().name, "cp1252");
    EXPECT_TRUE(outcome.losses.empty());

    CGPSFileManager chosen(CreateFormatPrototypes());
    chosen.SetCodePage(Page("cp950"));
    std::unique_ptr<CGPSFile> garbled = chosen.OpenFile(dir.File("western.mps"));
    ASSERT_TRUE(garbled);
    EXPECT_EQ(garbled->TextCodePageOrigin(), CodePageOrigin::Chosen);
    EXPECT_STREQ(garbled->TextCodePage().name, "cp950");
    std::unique_ptr<CGPSFile> rewritten =
        chosen.BuildTargetFromModel(garbled->ToModel(), 0, WriteOptions{}, outcome, CodePageOfTexts(*garbled));
    ASSERT_TRUE(rewritten);
    EXPECT_STREQ(rewritten->TextCodePage().name, "cp950");
}

}  // namespace
