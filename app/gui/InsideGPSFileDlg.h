// The inspection dialog (template 129): the inner structure of one file as a tree.
#pragma once

#include "app/gui/DialogTemplate.h"

class CGPSFile;
class QTreeWidget;

class CInsideGPSFileDlg : public CTemplateDialog {
    Q_OBJECT
public:
    // file is not owned and may be null (then the tree stays empty).
    CInsideGPSFileDlg(const CGPSFile* file, QWidget* parent);

    QTreeWidget* Tree() const { return tree_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const CGPSFile* file_;
    QTreeWidget* tree_ = nullptr;
};
