#include "app/gui/FileDialogs.h"

#include <QFileDialog>

namespace {

std::vector<std::string> RunToolkitDialog(const FileDialogRequest& request) {
    QFileDialog dialog(request.parent, QString::fromStdString(request.title),
                       QString::fromStdString(request.initialFolder));
    dialog.setNameFilters(QtNameFilters(request.filter));
    if (request.kind == FileDialogRequest::Kind::OpenFiles) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    }
    if (!request.defaultSuffix.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    std::vector<std::string> paths;
    if (dialog.exec() != QDialog::Accepted) return paths;
    for (const QString& path : dialog.selectedFiles()) paths.push_back(path.toStdString());
    return paths;
}

FileDialogFunction& CurrentFunction() {
    static FileDialogFunction function;
    return function;
}

}  // namespace

std::vector<std::string> RunFileDialog(const FileDialogRequest& request) {
    const FileDialogFunction& function = CurrentFunction();
    return function ? function(request) : RunToolkitDialog(request);
}

FileDialogFunction SetFileDialogFunction(FileDialogFunction function) {
    FileDialogFunction previous = std::move(CurrentFunction());
    CurrentFunction() = std::move(function);
    return previous;
}

QStringList QtNameFilters(const std::string& filter) {
    // The filter alternates shown texts and pattern lists, each ended by '|'. The
    // shown text already names its patterns in parentheses, but with commas, which
    // the toolkit would not take for a pattern list: rebuild that part from the patterns.
    QStringList entries;
    QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString shown = parts[i];
        QString patterns = parts[i + 1];
        if (shown.isEmpty() && patterns.isEmpty()) break;
        qsizetype open = shown.lastIndexOf(QLatin1String(" ("));
        if (open >= 0 && shown.endsWith(QLatin1Char(')'))) shown.truncate(open);
        QStringList list = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        entries << shown + QLatin1String(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries;
}
