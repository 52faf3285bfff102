// The GUI tests run on Qt's offscreen platform unless told otherwise, so that they
// need no display. Its screen is made as large as a common desktop's, so that the
// main window (list, settings and map side by side) fits and can grow.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::strcmp(platform, "offscreen") == 0) {
        QString config = QDir::tempPath() + QStringLiteral("/wayfold-test-screen-%1.json").arg(::getpid());
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,
                           "logicalDpi": 96, "dpr": 1}]})");
            file.close();
            setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit().constData(), 1);
        }
    }
    // Where a file's texts leave their code page open, the dialogs take the locale's:
    // the tests' files are written in Taiwan's (LC_CTYPE; the language follows LC_ALL,
    // LC_MESSAGES and LANG, which tests set).
    setenv("LC_CTYPE", "zh_TW.UTF-8", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (const char* used = std::getenv("QT_QPA_PLATFORM"); used && std::strncmp(used, "offscreen:configfile=", 21) == 0) {
        QFile::remove(QString::fromLocal8Bit(used + 21));
    }
    return result;
}
