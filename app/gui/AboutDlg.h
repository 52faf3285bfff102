// The about box (template 100): no behaviour of its own beyond closing.
#pragma once

#include "app/gui/DialogTemplate.h"

class CAboutDlg : public CTemplateDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent);
};
