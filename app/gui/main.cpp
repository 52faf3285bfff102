// wayfold: the desktop program. `wayfold FILE...` lists those files; --help,
// --version and an unknown option answer on the terminal without opening a window
// (so without a display too).
#include <QCoreApplication>
#include <cstdio>

#include "app/gui/CommandLine.h"
#include "app/gui/Language.h"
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
    CWayfoldApp app(argc, argv);
    return app.InitInstance();
}
