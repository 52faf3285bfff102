/*
 * Keeps a tree as one flat vector of nodes that refer to each other by handle, so a handle stays
 * good while the vector grows.
 */
#include "core/MemoryControls.h"

TreeItem MemoryTreeView::InsertItem(TreeItem parent, const std::string& text) {
    nodes_.push_back(Node{text, parent, {}, false});
    // Taken after the push, so the first node gets handle 1, which At maps to index 0.
    TreeItem handle = nodes_.size();
    if (parent == kTreeRoot) {
        topLevel_.push_back(handle);
    } else {
        nodes_.at(parent - 1).children.push_back(handle);
    }
    return handle;
}

void MemoryTreeView::Expand(TreeItem item) {
    if (item != kTreeRoot && item <= nodes_.size()) nodes_[item - 1].expanded = true;
}

std::vector<std::string> MemoryTreeView::Lines() const {
    std::vector<std::string> out;
    out.reserve(nodes_.size());
    for (TreeItem item : topLevel_) CollectLines(item, 0, out);
    return out;
}

void MemoryTreeView::CollectLines(TreeItem item, int depth, std::vector<std::string>& out) const {
    // Recursion depth is the tree's depth, which the format trees keep to a few levels.
    const Node& node = At(item);
    out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + node.text);
    // Children are listed whether or not the node is expanded.
    for (TreeItem child : node.children) CollectLines(child, depth + 1, out);
}
