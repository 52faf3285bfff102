#include "app/gui/WayfoldApp.h"

#include <QFileInfo>

#include "WayfoldVersion.h"

#include "app/gui/Translations.h"
#include "app/gui/WayfoldDlg.h"
#include "app/logic/Settings.h"

CWayfoldApp::CWayfoldApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("wayfold"));
    setApplicationVersion(QStringLiteral(WAYFOLD_VERSION));
    // Desktops match the window to its desktop entry (taskbar icon and name) by this.
    setDesktopFileName(QStringLiteral("wayfold"));
    InstallToolkitTranslations(*this);
}

std::string CWayfoldApp::SettingsPathFor(const QString& executablePath) {
    QString name = QFileInfo(executablePath).completeBaseName();
    if (name.isEmpty()) name = QStringLiteral("wayfold");
    return DefaultSettingsPath(name.toStdString());
}

int CWayfoldApp::InitInstance() {
    // The name the program was started under, not the target of a link to it.
    IniSettingsStore settings(SettingsPathFor(arguments().value(0)));
    CWayfoldDlg dialog(settings);
    dialog.exec();
    return 0;
}
