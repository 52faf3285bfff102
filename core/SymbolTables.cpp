#include "core/SymbolTables.h"

#include <vector>

#include "platform/CodePage.h"

const SymbolRow* FindSymbol(const SymbolTable& table, int keyColumn, uint16_t code) {
    if (keyColumn < 0 || keyColumn > 2) return nullptr;
    for (size_t i = 0; i < table.size; ++i) {
        if (table.rows[i].columns[keyColumn] == code) return &table.rows[i];
    }
    return nullptr;
}

namespace {

std::vector<std::string> ConvertNames(const SymbolTable& table) {
    std::vector<std::string> names;
    names.reserve(table.size);
    for (size_t i = 0; i < table.size; ++i) names.push_back(platform::Utf8ToCp950(table.rows[i].name));
    return names;
}

}  // namespace

const std::string& SymbolNameCp950(const SymbolTable& table, const SymbolRow& row) {
    static const std::vector<std::string> mapSourceNames = ConvertNames(kMapSourceSymbols);
    static const std::vector<std::string> etrexNames = ConvertNames(kEtrexSymbols);
    const std::vector<std::string>& names = table.rows == kEtrexSymbols.rows ? etrexNames : mapSourceNames;
    return names.at(static_cast<size_t>(&row - table.rows));
}

uint16_t TranslateSymbol(const SymbolTable& table, int keyColumn, int resultColumn, uint16_t code,
                         uint16_t plainSymbol) {
    const SymbolRow* row = FindSymbol(table, keyColumn, code);
    if (!row) return code;
    uint16_t translated = row->columns[resultColumn];
    if (translated == 0 && code != 0) return plainSymbol;
    return translated;
}
