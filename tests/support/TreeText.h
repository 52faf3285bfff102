// The inspection tree of a file object as lines of text, for tree tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/GPSFile.h"
#include "core/MemoryControls.h"
#include "platform/CodePage.h"

// Every line of the tree in tree order, as the file's CP950 bytes.
inline std::vector<std::string> TreeLines(const CGPSFile& file) {
    MemoryTreeView tree;
    file.FillTree(tree);
    return tree.Lines();
}

// The same lines in UTF-8, so that expectations can be written as plain literals.
inline std::vector<std::string> TreeLinesUtf8(const CGPSFile& file) {
    std::vector<std::string> lines = TreeLines(file);
    for (std::string& line : lines) line = platform::Cp950ToUtf8(line);
    return lines;
}

// Lines joined, each ending with a newline: a failed comparison then prints the tree.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

inline bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
