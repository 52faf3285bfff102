// The two Garmin symbol tables: a name for each symbol and its code in the other
// numberings (MapSource, eTrex, GTM). Names are kept as UTF-8 in the source and
// handed out in CP950, the code page of file text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Field of 18 bytes (17 of text and the zero byte) that each name fits in CP950.
constexpr size_t kSymbolNameField = 18;

struct SymbolRow {
    const char* name;  // UTF-8
    uint16_t columns[3];
};

struct SymbolTable {
    const SymbolRow* rows;
    size_t size;
};

// Columns of the MapSource table.
constexpr int kMapSourceCodeColumn = 0;
constexpr int kMapSourceEtrexColumn = 1;
constexpr int kMapSourceGtmIconColumn = 2;
// Columns of the eTrex table (its third column is 0 in every row and unused).
constexpr int kEtrexCodeColumn = 0;
constexpr int kEtrexMapSourceColumn = 1;

extern const SymbolTable kMapSourceSymbols;  // 257 rows
extern const SymbolTable kEtrexSymbols;      // 77 rows

// The first row, in table order, whose key column holds code; null when none does.
const SymbolRow* FindSymbol(const SymbolTable& table, int keyColumn, uint16_t code);
// The row's name in CP950 (converted once, then kept).
const std::string& SymbolNameCp950(const SymbolTable& table, const SymbolRow& row);
// The symbol code of a plain waypoint, in the MapSource and in the eTrex numbering
// alike.
constexpr uint16_t kPlainWaypointSymbol = 18;

// A symbol code in another numbering: the first row whose key column holds code
// gives its resultColumn. A row without a counterpart (0 there) gives plainSymbol,
// the target's plain waypoint, unless code itself is 0; a code no row holds is
// passed on unchanged.
uint16_t TranslateSymbol(const SymbolTable& table, int keyColumn, int resultColumn, uint16_t code,
                         uint16_t plainSymbol = kPlainWaypointSymbol);
