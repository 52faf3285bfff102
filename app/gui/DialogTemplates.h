// The program's resources: the dialog templates, the About item's text and the icon.
#pragma once

#include <QIcon>
#include <QtGlobal>

#include "app/gui/DialogTemplate.h"

extern const DialogTemplate kAboutBoxTemplate;        // 100
extern const DialogTemplate kWayfoldDialogTemplate;   // 102
extern const DialogTemplate kInsideGPSFileTemplate;   // 129
extern const DialogTemplate kCollectGPSTemplate;      // 130
extern const DialogTemplate kTransformsTemplate;      // 131

// String 101: the About item of the main dialog's menu.
inline constexpr char kAboutMenuText[] = QT_TRANSLATE_NOOP("Dialog", "關於 Wayfold(&A)...");
// The item of the main dialog's menu that closes the program.
inline constexpr char kCloseMenuText[] = QT_TRANSLATE_NOOP("Dialog", "結束(&X)");

// Icon 128, in every size the resources hold.
QIcon ProgramIcon();
