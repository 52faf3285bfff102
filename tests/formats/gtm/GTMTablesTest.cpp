// The grid, datum and icon name tables and the GTM icon of MapSource symbols.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/SymbolTables.h"
#include "formats/gtm/GTMTables.h"
#include "support/TestFiles.h"

namespace {

TEST(GTMTables, GridNameEdges) {
    EXPECT_STREQ(GTMGridName(0), "UTM");
    EXPECT_STREQ(GTMGridName(13), "Taiwan 67 Grid");
    EXPECT_EQ(GTMGridName(14), nullptr);
    EXPECT_EQ(GTMGridName(65535), nullptr);
}

TEST(GTMTables, DatumNameEdges) {
    EXPECT_STREQ(GTMDatumName(0), "???");
    EXPECT_STREQ(GTMDatumName(1), "Adindan Burkina Faso");
    EXPECT_STREQ(GTMDatumName(217), "WGS 1984 Global Definition");
    EXPECT_STREQ(GTMDatumName(241), "Hu-Tzu-Shan (GPS) Taiwan");
    EXPECT_STREQ(GTMDatumName(262), "Wake-Eniwetok 1960 (GPS) Marshall Islands");
    EXPECT_EQ(GTMDatumName(263), nullptr);
    EXPECT_EQ(GTMDatumName(65535), nullptr);
}

TEST(GTMTables, IconNameEdges) {
    EXPECT_EQ(GTMIconName(0), "???");
    EXPECT_EQ(GTMIconName(11), "Dam 75 Trail Head");
    EXPECT_EQ(GTMIconName(48), "Waypoint");
    EXPECT_EQ(GTMIconName(73), "Summit");
    EXPECT_EQ(GTMIconName(192), "Libraries");
    EXPECT_EQ(GTMIconName(193), "???");
    EXPECT_EQ(GTMIconName(65535), "???");
    // The repeated names stay at both of their indices.
    EXPECT_EQ(GTMIconName(14), GTMIconName(123));
    EXPECT_EQ(GTMIconName(63), GTMIconName(131));
    EXPECT_EQ(GTMIconName(35), GTMIconName(148));
}

TEST(GTMTables, IconNamesAreCp950) {
    // The en dash of the "Letter" icons is A1 56 in CP950.
    EXPECT_EQ(GTMIconName(128), "Letter \xA1\x56 S");
    EXPECT_EQ(Utf8(GTMIconName(140)), "Letter – R");
    int withDash = 0;
    for (uint16_t i = 0; i < kGTMIconNameCount; ++i) {
        if (GTMIconName(i).find("\xA1\x56") != std::string::npos) ++withDash;
        // Only icon 0 may hold a question mark, at position 0. In any other name it would suggest
        // a character that was lost in conversion.
        EXPECT_EQ(GTMIconName(i).find('?'), i == 0 ? 0u : std::string::npos) << i;
    }
    EXPECT_EQ(withDash, 6);
}

TEST(GTMTables, EveryNameIsPresent) {
    for (uint16_t i = 0; i < kGTMGridNameCount; ++i) EXPECT_GT(std::strlen(GTMGridName(i)), 0u);
    std::set<std::string> datums;
    for (uint16_t i = 0; i < kGTMDatumNameCount; ++i) datums.insert(GTMDatumName(i));
    // Every datum row names a different datum and region.
    EXPECT_EQ(datums.size(), kGTMDatumNameCount);
    std::set<std::string> icons;
    for (uint16_t i = 0; i < kGTMIconNameCount; ++i) icons.insert(GTMIconName(i));
    // The set keeps one copy of a repeated name, so the pairs 14 and 123, 63 and 131, and 35 and
    // 148 take three off the count.
    EXPECT_EQ(icons.size(), kGTMIconNameCount - 3);
}

TEST(GTMTables, GtmIconOfMapSourceSymbols) {
    auto gtmIcon = [](uint16_t code) {
        return TranslateSymbol(kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceGtmIconColumn, code, kGTMWaypointIcon);
    };
    EXPECT_EQ(gtmIcon(61), 11);
    EXPECT_EQ(GTMIconName(gtmIcon(61)), "Dam 75 Trail Head");
    EXPECT_EQ(gtmIcon(18), 48);
    EXPECT_EQ(gtmIcon(0), 0);
    EXPECT_EQ(gtmIcon(300), 300) << "a code no row holds passes unchanged";

    // Over the whole table, first row of each code: 95 codes with an icon, 162 without.
    std::set<uint16_t> codes;
    int withIcon = 0;
    for (size_t i = 0; i < kMapSourceSymbols.size; ++i) {
        uint16_t code = kMapSourceSymbols.rows[i].columns[kMapSourceCodeColumn];
        // insert reports false for a code already seen, so later rows with the same code are not
        // counted again.
        if (!codes.insert(code).second) continue;
        // The code was just read from this same table, so the search has a row to find and the
        // result is used without a null check.
        uint16_t icon = FindSymbol(kMapSourceSymbols, kMapSourceCodeColumn, code)->columns[kMapSourceGtmIconColumn];
        if (icon != 0) ++withIcon;
        EXPECT_LT(icon, kGTMIconNameCount);
    }
    // 95 codes with an icon and 162 without make 257 different codes.
    EXPECT_EQ(withIcon + 162, static_cast<int>(codes.size()));
    EXPECT_EQ(withIcon, 95);
}

}  // namespace
