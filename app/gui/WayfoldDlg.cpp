#include "app/gui/WayfoldDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/gui/AboutDlg.h"
#include "app/gui/CollectGPSDlg.h"
#include "app/gui/DialogTemplates.h"
#include "app/gui/FileDialogs.h"
#include "app/gui/InsideGPSFileDlg.h"
#include "app/gui/QtControls.h"
#include "app/gui/ResourceIds.h"
#include "app/logic/BatchConvert.h"
#include "app/logic/FileSummary.h"
#include "app/logic/FindNewestFile.h"

namespace {

QString Number(int32_t value) { return QString::number(value); }

// The folder part of a path, with its final '/', and the rest.
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The extension of a file name with its dot, or empty.
std::string ExtensionWithDot(const std::string& name) {
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

CWayfoldDlg::CWayfoldDlg(ISettingsStore& settings, std::unique_ptr<CGPSFileManager> manager, QWidget* parent)
    : CTemplateDialog(kWayfoldDialogTemplate, parent),
      settings_(settings),
      manager_(manager ? std::move(manager) : std::make_unique<CGPSFileManager>()) {
    selectFiles_ = Control<QPushButton>(kIdcSelectFiles);
    fileCountLabel_ = Control<QLabel>(kIdcFileCount);
    sourceFolder_ = Control<QLineEdit>(kIdcSourceFolder);
    fileList_ = Control<QListWidget>(kIdcFileList);
    wayPointCount_ = Control<QLabel>(kIdcWayPointCount);
    wayPointList_ = Control<QListWidget>(kIdcWayPointList);
    trackCount_ = Control<QLabel>(kIdcTrackCount);
    trackList_ = Control<QListWidget>(kIdcTrackList);
    routeCount_ = Control<QLabel>(kIdcRouteCount);
    mapCount_ = Control<QLabel>(kIdcMapCount);
    targetFormat_ = Control<QComboBox>(kIdcTargetFormat);
    createNewFolder_ = Control<QCheckBox>(kIdcCreateNewFolder);
    newFolderName_ = Control<QLineEdit>(kIdcNewFolderName);
    batchConvert_ = Control<QPushButton>(kIdcBatchConvert);
    log_ = Control<QPlainTextEdit>(kIdcLog);

    connect(selectFiles_, &QPushButton::clicked, this, &CWayfoldDlg::OnSelectFiles);
    connect(fileList_, &QListWidget::itemSelectionChanged, this, &CWayfoldDlg::OnFileSelChange);
    connect(Control<QPushButton>(kIdcInspect), &QPushButton::clicked, this, &CWayfoldDlg::OnInspect);
    connect(batchConvert_, &QPushButton::clicked, this, &CWayfoldDlg::OnBatchConvert);
    connect(Control<QPushButton>(kIdcPickNewest), &QPushButton::clicked, this, &CWayfoldDlg::OnPickNewest);
    connect(Control<QPushButton>(kIdcCollect), &QPushButton::clicked, this, &CWayfoldDlg::OnCollect);

    // Window managers give a program no system menu of its own to add to, so the
    // About item lives in the dialog's context menu, with the same command id.
    systemMenu_ = new QMenu(this);
    const QString aboutText = QString::fromUtf8(kAboutMenuText);
    if (!aboutText.isEmpty()) {
        QAction* about = systemMenu_->addAction(aboutText);
        about->setData(kIdmAboutBox);
    }
    connect(systemMenu_, &QMenu::triggered, this, [this](QAction* action) { OnSysCommand(action->data().toInt()); });

    createNewFolder_->setChecked(settings_.ReadInt(kSettingsSection, kKeyCreateNewFolder, 0) != 0);
    newFolderName_->setText(QString::fromStdString(settings_.ReadText(kSettingsSection, kKeyNewFolderName, "")));
    sourceFolder_->setText(QString::fromStdString(settings_.ReadText(kSettingsSection, kKeySourceFolder, "")));
    batchConvert_->setEnabled(false);
}

CWayfoldDlg::~CWayfoldDlg() = default;

void CWayfoldDlg::OnSysCommand(int commandId) {
    if ((commandId & 0xFFF0) == kIdmAboutBox) {
        CAboutDlg about(this);
        about.exec();
    }
    // No other command reaches this menu: the window manager handles its own.
}

void CWayfoldDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (systemMenu_->actions().isEmpty()) return;
    systemMenu_->popup(event->globalPos());
}

void CWayfoldDlg::OnSelectFiles() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::OpenFiles;
    request.parent = this;
    request.title = selectFiles_->text().toStdString();
    request.initialFolder = settings_.ReadText(kSettingsSection, kKeySourceFolder, "");
    request.filter = manager_->GetOpenFilter();
    std::vector<std::string> paths = RunFileDialog(request);
    if (paths.empty()) return;

    fileCount_ = 0;
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        if (path.empty()) break;
        auto [folder, name] = SplitFolder(path);
        if (names.empty()) {
            settings_.WriteText(kSettingsSection, kKeySourceFolder, folder);
            sourceFolder_->setText(QString::fromStdString(folder));
            settings_.WriteText(kSettingsSection, kKeyAutoExtension, ExtensionWithDot(name));
        }
        names.push_back(name);
        ++fileCount_;
    }
    ShowChosenFiles(std::move(names));
}

void CWayfoldDlg::ShowChosenFiles(std::vector<std::string> names) {
    {
        const QSignalBlocker quiet(fileList_);
        SetListLines(fileList_, std::move(names));
    }
    fileCountLabel_->setText(Number(fileCount_));
    SelectFirstFile();
    log_->clear();
    OnFileSelChange();
}

void CWayfoldDlg::SelectFirstFile() {
    const QSignalBlocker quiet(fileList_);
    if (fileList_->count() > 0) fileList_->setCurrentRow(0);
}

void CWayfoldDlg::OnFileSelChange() {
    QList<QListWidgetItem*> selected = fileList_->selectedItems();
    if (selected.isEmpty()) return;
    QVariant bytes = selected.front()->data(Qt::UserRole);
    std::string name = bytes.isValid() ? bytes.toByteArray().toStdString() : selected.front()->text().toStdString();
    std::string path = sourceFolder_->text().toStdString() + name;

    wayPointList_->clear();
    wayPointCount_->setText(Number(0));
    trackList_->clear();
    trackCount_->setText(Number(0));
    routeCount_->setText(Number(0));
    mapCount_->setText(Number(0));

    currentFile_.reset();
    currentFile_ = manager_->OpenFile(path);
    if (!currentFile_) {
        batchConvert_->setEnabled(false);
        return;
    }

    FileSummary summary = SummarizeFile(*currentFile_);
    wayPointCount_->setText(Number(summary.wayPointCount));
    QtListBox wayPoints(wayPointList_);
    wayPointList_->setUpdatesEnabled(false);
    for (const std::string& line : summary.wayPointLines) wayPoints.Append(line);
    wayPointList_->setUpdatesEnabled(true);
    trackCount_->setText(Number(summary.trackCount));
    QtListBox tracks(trackList_);
    for (const std::string& line : summary.trackLines) tracks.Append(line);
    routeCount_->setText(Number(summary.routeCount));
    mapCount_->setText(Number(summary.mapCount));

    int32_t remembered = settings_.ReadInt(kSettingsSection, DefaultTargetKey(currentFile_->formatId), -1);
    QtComboBox targets(targetFormat_);
    int offered = manager_->FillTargetList(*currentFile_, &targets, remembered);
    batchConvert_->setEnabled(offered > 0);
}

void CWayfoldDlg::OnPickNewest() {
    std::string folder = sourceFolder_->text().toStdString();
    if (folder.empty()) return;
    std::string extension = settings_.ReadText(kSettingsSection, kKeyAutoExtension, "");
    if (extension.empty()) return;
    if (extension.front() != '.') extension.insert(extension.begin(), '.');
    std::string found;
    if (!FindNewestFile(SplitFolder(folder).first + "*" + extension, found)) return;

    fileCount_ = 1;
    ShowChosenFiles({SplitFolder(found).second});
}

void CWayfoldDlg::OnBatchConvert() {
    log_->clear();
    int selected = targetFormat_->currentIndex();
    if (selected < 0) return;
    int32_t targetIndex = targetFormat_->itemData(selected).toInt();
    if (currentFile_) {
        settings_.WriteInt(kSettingsSection, DefaultTargetKey(currentFile_->formatId), targetIndex);
    }
    std::string sourceFolder = sourceFolder_->text().toStdString();
    std::string newFolderName = newFolderName_->text().toStdString();
    bool createNewFolder = createNewFolder_->isChecked();

    QtLogSink sink(log_);
    batchRunning_ = true;
    BatchConvert(*manager_, sourceFolder, ListLines(fileList_), targetIndex, createNewFolder, newFolderName, sink,
                 settings_);
    batchRunning_ = false;
    if (closePending_) {
        closePending_ = false;
        QDialog::done(pendingResult_);
    }
}

void CWayfoldDlg::OnInspect() {
    CInsideGPSFileDlg dialog(currentFile_.get(), this);
    dialog.exec();
}

void CWayfoldDlg::OnCollect() {
    CCollectGPSDlg dialog(fileList_, sourceFolder_->text().toStdString(), *manager_, this);
    dialog.exec();
}

void CWayfoldDlg::done(int result) {
    if (batchRunning_) {
        closePending_ = true;
        pendingResult_ = result;
        return;
    }
    QDialog::done(result);
}
