// The main dialog (template 102): choosing files, the summary of the selected file,
// the target format and output options, the batch conversion and its log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QStringList>

#include "app/gui/DialogTemplate.h"
#include "app/gui/Language.h"
#include "app/logic/BatchConvert.h"
#include "app/logic/FileSummary.h"
#include "app/logic/Settings.h"
#include "core/transforms/Transforms.h"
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
class MapWorkspace;

namespace map {
class MapView;
class TileCache;
}  // namespace map

// The code-page menu's choice (and its setting) for each file's own code page.
inline constexpr char kAutomaticCodePage[] = "auto";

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
    QMenu* LanguageMenu() const { return languageMenu_; }
    QMenu* CodePageMenu() const { return codePageMenu_; }
    QAction* TileAction() const { return tileAction_; }
    bool BatchRunning() const { return batchRunning_; }
    map::MapView* Map() const { return map_; }
    MapWorkspace* Workspace() const { return workspace_; }
    map::TileCache* Tiles() const { return tiles_; }
    // The folder the last batch wrote into (what 「開啟輸出資料夾」 opens), or empty.
    const std::string& OutputFolder() const { return outputFolder_; }

    // Files named on the command line: listed as if chosen, the first selected. Files
    // of other folders than the first's are left out, and the log says which; so are
    // names that are no file.
    void OpenFiles(const QStringList& paths);
    // The background tiles: an address with {z}, {x} and {y} (empty for none) and the
    // text their owner asks to be shown with them. Kept in the settings.
    void SetTileSource(const QString& addressTemplate, const QString& attribution);
    // The program's language, kept in the settings; the texts change at once.
    void ChooseLanguage(UiLanguage language);
    // The code page of the 8-bit formats' texts, by name, or kAutomaticCodePage for
    // each file's own (found from its texts, else the locale's); kept, and the shown
    // file is read again in it.
    void ChooseCodePage(const std::string& name);

    // A command of the system menu: ids 16 to 31 show the about box.
    void OnSysCommand(int commandId);
    void OnSelectFiles();    // button 1001
    void OnFileSelChange();  // selection change of list 1002
    void OnInspect();        // button 1009 and the context menu
    void OnBatchConvert();   // button 1010
    void OnPickNewest();     // button 1017
    void OnCollect();        // button 1018 and the context menu
    void OnStopBatch();      // button 1022
    void OnOpenOutputFolder();  // button 1023
    void OnEditTileSource();    // the menu's map background item
    // Takes the selected files off the list (the Delete key in the list).
    void RemoveSelectedFiles();
    void OnTransforms();       // button 1041: the transforms dialog
    void OnConvertSelected();  // button 1042: the batch of the selected files only
    // What a batch does to the data on its way, as the transforms dialog last kept it.
    const gps::transforms::Options& Transforms() const { return transforms_; }

    // Closing stores the dialog's options; a close asked for during a batch takes
    // effect once, when the batch has ended.
    void done(int result) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BatchScope;

    void OnBatchStep(size_t fileIndex, size_t fileCount, BatchStep step) override;
    bool StopRequested() override { return stopRequested_; }

    // Takes paths chosen in the open-file dialog or dropped on the window: remembers
    // the folder and extension of the first and lists the names.
    void TakeChosenFiles(const std::vector<std::string>& paths);
    // Puts new names into list 1002, shows the count, selects the first line,
    // empties the log and shows the summary of that file.
    void ShowChosenFiles(std::vector<std::string> names);
    void SelectFirstFile();
    void UpdateToolActions();
    // Shows the selected file: summary, map, why it cannot be read.
    void ShowSelectedFile();
    // Fills the target list from the shown file, or, when it cannot be read, from the
    // first listed file that can, so that the batch stays open for the others.
    void RefreshTargets();
    void ShowMap();
    // The code page the shown file's texts were read in and where it came from.
    void ShowCodePage(const FileSummary& summary);
    // Says in the log what was not taken (files of other folders, no files).
    void LogNotTaken(const QString& why, const QStringList& names);
    void BuildMenu();
    void RetranslateMenu();
    void RestoreGeometry();
    // The options a later start shows again: new-folder flag and name, the target
    // of the shown file's format, the source folder, the window size.
    void StoreOptions();
    void StoreTarget();
    // The transforms' controls (WayfoldDlgTransforms.cpp): set up once, the summary
    // shown again on every change of the transforms or of the language.
    void SetUpTransforms();
    void ShowTransformSummary();
    void EnableConvertSelected();
    // The names a batch converts: every listed file, or only the selected ones.
    std::vector<std::string> BatchFileNames() const;

    ISettingsStore& settings_;
    std::unique_ptr<CGPSFileManager> manager_;
    std::unique_ptr<CGPSFile> currentFile_;  // destroyed before the registry
    int32_t fileCount_ = 0;
    QMenu* systemMenu_ = nullptr;
    QAction* inspectAction_ = nullptr;
    QAction* collectAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* closeAction_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QMenu* codePageMenu_ = nullptr;
    QMenu* fitTypeMenu_ = nullptr;
    QAction* fitAutomatic_ = nullptr;
    QAction* fitActivity_ = nullptr;
    QAction* fitCourse_ = nullptr;
    QLabel* codePageLabel_ = nullptr;
    QAction* tileAction_ = nullptr;
    QAction* languageAuto_ = nullptr;
    QAction* languageChinese_ = nullptr;
    QAction* languageEnglish_ = nullptr;
    // The format id whose remembered target the list shows, or 0 for none.
    int32_t targetsFormatId_ = 0;
    std::string outputFolder_;
    bool stopRequested_ = false;
    std::string preferredName_;  // the file SelectFirstFile selects, when listed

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
    QPushButton* stopBatch_;
    QPushButton* openOutputFolder_;
    QPushButton* options_;
    map::MapView* map_;
    MapWorkspace* workspace_;
    map::TileCache* tiles_;

    gps::transforms::Options transforms_;
    QLabel* transformSummary_ = nullptr;
    QPushButton* convertSelected_ = nullptr;
    bool selectedOnly_ = false;  // the batch under way converts the selected files only
};
