#include <gtest/gtest.h>

#include <set>

#include "core/SymbolTables.h"
#include "support/TestFiles.h"

namespace {

TEST(SymbolTables, HaveTheirFullLength) {
    EXPECT_EQ(kMapSourceSymbols.size, 257u);
    EXPECT_EQ(kEtrexSymbols.size, 77u);
}

TEST(SymbolTables, EveryNameFitsItsFieldInCp950) {
    for (const SymbolTable* table : {&kMapSourceSymbols, &kEtrexSymbols}) {
        for (size_t i = 0; i < table->size; ++i) {
            const std::string& name = SymbolNameCp950(*table, table->rows[i]);
            EXPECT_LT(name.size(), kSymbolNameField) << table->rows[i].name;
            EXPECT_EQ(name.find('?'), std::string::npos) << "converts without loss: " << table->rows[i].name;
            EXPECT_EQ(Utf8(name), table->rows[i].name);
        }
    }
}

TEST(SymbolTables, OwnCodesAreUnique) {
    for (const SymbolTable* table : {&kMapSourceSymbols, &kEtrexSymbols}) {
        std::set<uint16_t> codes;
        for (size_t i = 0; i < table->size; ++i) {
            EXPECT_TRUE(codes.insert(table->rows[i].columns[0]).second) << table->rows[i].name;
        }
    }
}

TEST(FindSymbol, TakesTheFirstRowWithTheCode) {
    const SymbolRow* row = FindSymbol(kMapSourceSymbols, kMapSourceCodeColumn, 61);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, &kMapSourceSymbols.rows[0]);
    EXPECT_STREQ(row->name, "車道起點");
    EXPECT_EQ(row->columns[kMapSourceEtrexColumn], 175);
    EXPECT_EQ(row->columns[kMapSourceGtmIconColumn], 11);

    struct Case {
        const SymbolTable* table;
        int key, result;
        uint16_t code, expected;
    } cases[] = {
        {&kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceEtrexColumn, 117, 8255},
        {&kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceEtrexColumn, 225, 8255},
        {&kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceGtmIconColumn, 117, 143},
        {&kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceGtmIconColumn, 225, 143},
        {&kEtrexSymbols, kEtrexCodeColumn, kEtrexMapSourceColumn, 8255, 117},
        {&kEtrexSymbols, kEtrexCodeColumn, kEtrexMapSourceColumn, 16384, 107},
        {&kEtrexSymbols, kEtrexCodeColumn, kEtrexMapSourceColumn, 21, kPlainWaypointSymbol},  // no counterpart
        {&kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceEtrexColumn, 9999, 9999},  // no row: unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslateSymbol(*c.table, c.key, c.result, c.code), c.expected) << c.code;
    }
    // A row without a counterpart takes the target's plain symbol, but 0 stays 0.
    EXPECT_EQ(TranslateSymbol(kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceGtmIconColumn, 149, 48), 48);
    EXPECT_EQ(TranslateSymbol(kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceEtrexColumn, 0), 0) << "anchor";
    EXPECT_EQ(FindSymbol(kMapSourceSymbols, kMapSourceCodeColumn, 9999), nullptr);
    EXPECT_EQ(FindSymbol(kEtrexSymbols, kEtrexCodeColumn, 8255), &kEtrexSymbols.rows[31]);
}

}  // namespace
