// The tree view the format core fills with a file's inner structure, without any
// toolkit behind it. The desktop program adapts it to a Qt widget; tests and the CLI
// keep it in memory.
//
// Encoding: tree items are file text, in the code page the person chose for the 8-bit
// formats (CP950 unless told otherwise), since they show names from files; whoever
// shows them decodes them with that code page.
#pragma once

#include <cstdint>
#include <functional>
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

    // Makes an item's children only when they are wanted. A file may hold millions
    // of records, and a view that shows a tree a level at a time asks for an item's
    // children when the person opens it; fillChildren then inserts them under the
    // item it is given (and may itself insert lazy items). It must stay callable as
    // long as the view shows the tree: it may refer to the file object, which the
    // view's owner keeps. This default makes the children at once, right after the
    // item, which is what a view that lists everything (a test, the CLI) wants.
    using FillChildren = std::function<void(ITreeView& tree, TreeItem item)>;
    virtual TreeItem InsertLazyItem(TreeItem parent, const std::string& text, FillChildren fillChildren) {
        TreeItem item = InsertItem(parent, text);
        if (fillChildren) fillChildren(*this, item);
        return item;
    }
};
