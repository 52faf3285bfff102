#include "app/gui/InsideGPSFileDlg.h"

#include <QResizeEvent>
#include <QTreeWidget>

#include "app/gui/DialogTemplates.h"
#include "app/gui/QtControls.h"
#include "app/gui/ResourceIds.h"
#include "core/GPSFile.h"

namespace {
constexpr int kTreeMargin = 10;  // pixels between the tree and the right and bottom edges
}

CInsideGPSFileDlg::CInsideGPSFileDlg(const CGPSFile* file, QWidget* parent)
    : CTemplateDialog(kInsideGPSFileTemplate, parent), file_(file) {
    tree_ = Control<QTreeWidget>(kIdcInspectTree);
    if (file_ && tree_) {
        QtTreeView view(tree_);
        tree_->setUpdatesEnabled(false);
        file_->FillTree(view);
        tree_->setUpdatesEnabled(true);
    }
}

void CInsideGPSFileDlg::resizeEvent(QResizeEvent* event) {
    CTemplateDialog::resizeEvent(event);
    // Sizes arrive while the dialog is still being built, before the tree exists.
    if (!tree_ || isMinimized()) return;
    QRect rect = tree_->geometry();
    rect.setRight(event->size().width() - kTreeMargin - 1);
    rect.setBottom(event->size().height() - kTreeMargin - 1);
    tree_->setGeometry(rect);
    tree_->update();
}
