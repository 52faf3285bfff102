// In-memory controls for tests and the command-line front end.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/Controls.h"

class MemoryTreeView : public ITreeView {
public:
    struct Node {
        std::string text;
        TreeItem parent = kTreeRoot;
        std::vector<TreeItem> children;
        bool expanded = false;
    };

    TreeItem InsertItem(TreeItem parent, const std::string& text) override;
    void Expand(TreeItem item) override;

    const std::vector<TreeItem>& TopLevel() const { return topLevel_; }
    const Node& At(TreeItem item) const { return nodes_.at(item - 1); }
    size_t Size() const { return nodes_.size(); }
    // Every item on its own line, indented two spaces per level, in tree order.
    std::vector<std::string> Lines() const;

private:
    void CollectLines(TreeItem item, int depth, std::vector<std::string>& out) const;

    std::vector<Node> nodes_;  // handle = index + 1
    std::vector<TreeItem> topLevel_;
};

