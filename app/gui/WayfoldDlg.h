// The main dialog (template 102): choosing files, the summary of the selected file,
// the target format and output options, the batch conversion and its log.
#pragma once

#include <memory>
#include <string>

#include "app/gui/DialogTemplate.h"
#include "app/logic/Settings.h"
#include "core/GPSFileManager.h"

class QCheckBox;
class QComboBox;
class QContextMenuEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;

class CWayfoldDlg : public CTemplateDialog {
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
    // The menu that stands in for the system menu; it holds the About item.
    QMenu* SystemMenu() const { return systemMenu_; }

    // A command of the system menu: ids 16 to 31 show the about box.
    void OnSysCommand(int commandId);
    void OnSelectFiles();    // button 1001
    void OnFileSelChange();  // selection change of list 1002
    void OnInspect();        // button 1009
    void OnBatchConvert();   // button 1010
    void OnPickNewest();     // button 1017
    void OnCollect();        // button 1018

    void done(int result) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Puts new names into list 1002, shows the count, selects the first line,
    // empties the log and shows the summary of that file.
    void ShowChosenFiles(std::vector<std::string> names);
    void SelectFirstFile();

    ISettingsStore& settings_;
    std::unique_ptr<CGPSFileManager> manager_;
    std::unique_ptr<CGPSFile> currentFile_;  // destroyed before the registry
    int32_t fileCount_ = 0;
    QMenu* systemMenu_ = nullptr;

    // A close that arrives while the batch runs (the batch lets the window system's
    // events through to repaint) takes effect when the batch has ended.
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
    QComboBox* targetFormat_;
    QCheckBox* createNewFolder_;
    QLineEdit* newFolderName_;
    QPushButton* batchConvert_;
    QPlainTextEdit* log_;
};
