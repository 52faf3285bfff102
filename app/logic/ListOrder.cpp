#include "app/logic/ListOrder.h"

#include <algorithm>

namespace {

unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

bool ListBoxLess(const std::string& a, const std::string& b) {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

size_t SortedInsertPosition(const std::vector<std::string>& sortedLines, const std::string& line) {
    return static_cast<size_t>(std::upper_bound(sortedLines.begin(), sortedLines.end(), line, ListBoxLess) -
                               sortedLines.begin());
}
