// The desktop program's command line: `wayfold [--help | --version] [FILE...]`.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine {
    bool help = false;
    bool version = false;
    QStringList files;  // as given, relative to the working folder or absolute
    QString error;      // an option the program does not know, in the program's language
};

// The arguments after the program's name, from which Qt has taken its own options
// (-platform, -style, ...). "--" ends the options: what follows is files.
CommandLine ParseCommandLine(const QStringList& arguments);
// Whether the raw arguments ask for --help or --version, or hold an option neither
// the program nor Qt knows: answered on the terminal without a window (and without a
// display).
bool AsksForTerminalAnswer(int argc, char** argv);

// The text of --help and of --version, in the program's language.
QString HelpText();
QString VersionText();
