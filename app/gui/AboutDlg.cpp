#include "app/gui/AboutDlg.h"

#include <QPushButton>

#include "app/gui/DialogTemplates.h"
#include "app/gui/ResourceIds.h"

CAboutDlg::CAboutDlg(QWidget* parent) : CTemplateDialog(kAboutBoxTemplate, parent) {
    if (auto* ok = Control<QPushButton>(kIdOk)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
