#include "app/gui/CommandLine.h"

#include <QCoreApplication>
#include <cstring>

#include "WayfoldVersion.h"

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("CommandLine", text); }

bool IsHelp(const QString& argument) { return argument == QLatin1String("--help") || argument == QLatin1String("-h"); }
bool IsVersion(const QString& argument) {
    return argument == QLatin1String("--version") || argument == QLatin1String("-v");
}

// The options QGuiApplication and QApplication take out of the command line
// themselves, and whether a value follows.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},   {"qwindowtitle", true},  {"display", true},
    {"geometry", true},   {"style", true},              {"stylesheet", true},    {"session", true},
    {"name", true},       {"title", true},              {"qmljsdebugger", false}, {"reverse", false},
    {"widgetcount", false}, {"nograb", false},          {"dograb", false},       {"sync", false},
};

// How many arguments after a Qt option belong to it (0 or 1), or -1 for an option
// that is not Qt's. Qt takes "--name" as "-name", and "-name=value" whole.
int QtOptionArguments(QString argument) {
    if (argument.startsWith(QLatin1String("--"))) argument.remove(0, 1);
    argument.remove(0, 1);
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    const QString name = equals < 0 ? argument : argument.left(equals);
    for (const QtOption& option : kQtOptions) {
        if (name == QLatin1String(option.name)) return option.takesValue && equals < 0 ? 1 : 0;
    }
    return -1;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            line.files << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (IsHelp(argument)) {
            line.help = true;
        } else if (IsVersion(argument)) {
            line.version = true;
        } else if (int taken = QtOptionArguments(argument); taken >= 0) {
            // Qt's own, still there when no application took it out (a terminal answer).
            i += taken;
        } else if (line.error.isEmpty()) {
            line.error = Tr("wayfold: 不認得的選項 %1 (請看 wayfold --help)").arg(argument);
        }
    }
    return line;
}

bool AsksForTerminalAnswer(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        QString argument = QString::fromLocal8Bit(argv[i]);
        if (IsHelp(argument) || IsVersion(argument)) return true;
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) continue;
        // An option not known is answered on the terminal, display or not; Qt's own
        // options are left to the application, which takes them out.
        int taken = QtOptionArguments(argument);
        if (taken < 0) return true;
        i += taken;
    }
    return false;
}

QString HelpText() {
    return Tr("用法: wayfold [選項] [檔案...]\n"
              "Wayfold 在 Garmin 手持機與地圖軟體的 GPS 檔案格式之間轉檔。\n"
              "列出指定的檔案並選取第一個; 檔案分屬幾個資料夾時, 只列出第一個檔案所在資料夾中的檔案。\n"
              "\n"
              "選項:\n"
              "  -h, --help      顯示這段說明後結束\n"
              "  -v, --version   顯示版本後結束\n"
              "\n"
              "在命令列轉檔請用 wayfold-cli (見 man wayfold-cli)。\n");
}

QString VersionText() { return QStringLiteral("wayfold " WAYFOLD_VERSION "\n"); }
