// The application: the settings location, the main dialog run modally, the end.
#pragma once

#include <QApplication>
#include <string>

class CWayfoldApp : public QApplication {
    Q_OBJECT
public:
    CWayfoldApp(int& argc, char** argv);

    // Runs the main dialog until it closes; the program ends with it.
    int InitInstance();

    // The settings file of an executable: named after it, so that a renamed program
    // starts with settings of its own.
    static std::string SettingsPathFor(const QString& executablePath);
};
