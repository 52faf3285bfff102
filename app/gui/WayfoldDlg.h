// The main dialog (template 102): choosing files, the summary of the selected file,
// the target format and output options, the batch conversion and its log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/gui/DialogTemplate.h"
#include "app/logic/BatchConvert.h"
#include "app/logic/Settings.h"
#include "core/GPSFileManager.h"

class QAction;
class QCheckBox;
class QComboBox;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class CWayfoldDlg : public CTemplateDialog, private IBatchProgress {
    Q_OBJECT
public:
    // Without a registry of its own the dialog builds the program's one.
    explicit CWayfoldDlg(ISettingsStore& settings, std::unique_ptr<CGPSFileManager> manager = nullptr,
                         QWidget* parent = nullptr);
    ~CWayfoldDlg() override;

    const CGPSFileManager& Manager() const { return *manager_; }
    // The object of the file shown in the summary, or null.
    const CGPSFile* CurrentFile() const { return currentFile_.get(); }
    int32_t FileCount() const { return fileCount_; }
    // The context menu: the inspection and collection dialogs, the About item and
    // the way out, each with its keyboard shortcut.
    QMenu* SystemMenu() const { return systemMenu_; }
    QAction* InspectAction() const { return inspectAction_; }
    QAction* CollectAction() const { return collectAction_; }
    QAction* CloseAction() const { return closeAction_; }
    bool BatchRunning() const { return batchRunning_; }

    // A command of the system menu: ids 16 to 31 show the about box.
    void OnSysCommand(int commandId);
    void OnSelectFiles();    // button 1001
    void OnFileSelChange();  // selection change of list 1002
    void OnInspect();        // button 1009 and the context menu
    void OnBatchConvert();   // button 1010
    void OnPickNewest();     // button 1017
    void OnCollect();        // button 1018 and the context menu

    // Closing stores the dialog's options; a close asked for during a batch takes
    // effect once, when the batch has ended.
    void done(int result) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class BatchScope;

    void OnBatchStep(size_t fileIndex, size_t fileCount, BatchStep step) override;

    // Takes paths chosen in the open-file dialog or dropped on the window: remembers
    // the folder and extension of the first and lists the names.
    void TakeChosenFiles(const std::vector<std::string>& paths);
    // Puts new names into list 1002, shows the count, selects the first line,
    // empties the log and shows the summary of that file.
    void ShowChosenFiles(std::vector<std::string> names);
    void SelectFirstFile();
    void UpdateToolActions();
    // The options a later start shows again: new-folder flag and name, the target
    // of the shown file's format, the source folder, the window size.
    void StoreOptions();
    void StoreTarget();

    ISettingsStore& settings_;
    std::unique_ptr<CGPSFileManager> manager_;
    std::unique_ptr<CGPSFile> currentFile_;  // destroyed before the registry
    int32_t fileCount_ = 0;
    QMenu* systemMenu_ = nullptr;
    QAction* inspectAction_ = nullptr;
    QAction* collectAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* closeAction_ = nullptr;

    // While a batch runs the dialog handles the window system's events (to repaint,
    // move and take a close request) with its controls disabled; a close waits here.
    bool batchRunning_ = false;
    bool closePending_ = false;
    int pendingResult_ = 0;

    QPushButton* selectFiles_;
    QLabel* fileCountLabel_;
    QLineEdit* sourceFolder_;
    QListWidget* fileList_;
    QLabel* wayPointCount_;
    QListWidget* wayPointList_;
    QLabel* trackCount_;
    QListWidget* trackList_;
    QLabel* routeCount_;
    QLabel* mapCount_;
    QLabel* readWarning_ = nullptr;
    QComboBox* targetFormat_;
    QCheckBox* createNewFolder_;
    QLineEdit* newFolderName_;
    QProgressBar* progress_;
    QPushButton* batchConvert_;
    QPlainTextEdit* log_;
};
