// The order of the sorted list boxes (file names, collected waypoints): without
// regard to ASCII case, then by bytes, so that the order is total and stable.
#pragma once

#include <string>
#include <vector>

bool ListBoxLess(const std::string& a, const std::string& b);
// Position at which line goes into an already sorted list (after equal lines).
size_t SortedInsertPosition(const std::vector<std::string>& sortedLines, const std::string& line);
