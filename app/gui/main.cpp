// wayfold: the desktop program. `wayfold FILE...` lists those files; --help,
// --version and an unknown option answer on the terminal without opening a window
// (so without a display too).
#include <QCoreApplication>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/gui/CommandLine.h"
#include "app/gui/Language.h"
#include "app/gui/MapExport.h"
#include "app/gui/WayfoldApp.h"
#include "app/logic/Settings.h"

int main(int argc, char** argv) {
    if (AsksForTerminalAnswer(argc, argv)) {
        // No display is needed to answer, so no GUI application is made.
        QCoreApplication app(argc, argv);
        IniSettingsStore settings(CWayfoldApp::SettingsPathFor(app.arguments().value(0)));
        InstallLanguage(app, ChosenLanguage(settings));
        CommandLine line = ParseCommandLine(app.arguments().mid(1));
        if (!line.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", line.error.toUtf8().constData());
            return 2;
        }
        QString text = line.help ? HelpText() : VersionText();
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--export-map") != 0) continue;
        // A picture for a script: drawn without a window, and without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("wayfold"));
        IniSettingsStore settings(CWayfoldApp::SettingsPathFor(app.arguments().value(0)));
        InstallLanguage(app, ChosenLanguage(settings));
        ExportMapCommand command = ParseExportMap(app.arguments().mid(1));
        if (!command.error.isEmpty()) {
            std::fprintf(stderr, "wayfold: %s\n", command.error.toUtf8().constData());
            return 2;
        }
        return ExportMap(command.request, settings);
    }
    CWayfoldApp app(argc, argv);
    return app.InitInstance();
}
