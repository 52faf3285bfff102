// The three controls the format core talks to, without any toolkit behind them.
// The desktop program adapts them to Qt widgets; tests and the CLI keep them in memory.
//
// Encodings: tree items and list box lines are file text (CP950), since they
// show names from files; combo box entries are program text (UTF-8).
#pragma once

#include <cstdint>
#include <string>

using TreeItem = std::uintptr_t;
// Parent handle that means "top level".
constexpr TreeItem kTreeRoot = 0;

class ITreeView {
public:
    virtual ~ITreeView() = default;
    // Appends a text item as the last child of parent (kTreeRoot: last top-level item).
    virtual TreeItem InsertItem(TreeItem parent, const std::string& text) = 0;
    virtual void Expand(TreeItem item) = 0;
};

class IListBox {
public:
    virtual ~IListBox() = default;
    virtual void Clear() = 0;
    virtual void Append(const std::string& line) = 0;
};

class IComboBox {
public:
    virtual ~IComboBox() = default;
    virtual void Clear() = 0;
    // Appends at the end (the combo box does not sort); returns the entry's position.
    virtual int Append(const std::string& text, int32_t itemData) = 0;
    virtual void Select(int position) = 0;
};
