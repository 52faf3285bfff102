#include "app/gui/WayfoldDlg.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QStandardPaths>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QUrl>

#include "app/gui/AboutDlg.h"
#include "app/gui/CollectGPSDlg.h"
#include "app/gui/DialogTemplates.h"
#include "app/gui/FileDialogs.h"
#include "app/gui/FormatTexts.h"
#include "app/gui/Guarded.h"
#include "app/gui/MapWorkspace.h"
#include "app/gui/map/MapView.h"
#include "app/gui/map/TileCache.h"
#include "app/gui/InsideGPSFileDlg.h"
#include "app/gui/QtControls.h"
#include "app/gui/ResourceIds.h"
#include "app/logic/FileSummary.h"
#include "app/logic/FindNewestFile.h"
#include "formats/FormatRegistry.h"
#include "platform/CodePage.h"
#include "platform/CodePageDetection.h"

namespace {

// The progress bar counts the steps of every file (reading, converting, checking).
constexpr int kStepsPerFile = 3;

QString Number(int32_t value) { return QString::number(value); }

QString Tr(const char* text) { return QCoreApplication::translate("Wayfold", text); }
// A text with a count (%n), in the singular or plural form its translation gives.
QString TrN(const char* text, uint64_t count) {
    return QCoreApplication::translate("Wayfold", text, nullptr, static_cast<int>(std::min<uint64_t>(count, INT32_MAX)));
}

QString ProgressText(size_t file, size_t fileCount) {
    return Tr("檔案 %1 / %2").arg(file).arg(fileCount);
}

// The names people know the code pages by, in the program's language; a code page
// not listed here shows the platform's English description.
struct CodePageName {
    const char* name;
    const char* shown;
};
constexpr CodePageName kCodePageNames[] = {
    {"cp950", QT_TRANSLATE_NOOP("Wayfold", "繁體中文 (Big5, CP950)")},
    {"cp1252", QT_TRANSLATE_NOOP("Wayfold", "西歐語系 (CP1252)")},
    {"cp1250", QT_TRANSLATE_NOOP("Wayfold", "中歐語系 (CP1250)")},
    {"cp1251", QT_TRANSLATE_NOOP("Wayfold", "斯拉夫語系 (CP1251)")},
    {"cp1253", QT_TRANSLATE_NOOP("Wayfold", "希臘文 (CP1253)")},
    {"cp1254", QT_TRANSLATE_NOOP("Wayfold", "土耳其文 (CP1254)")},
    {"cp1257", QT_TRANSLATE_NOOP("Wayfold", "波羅的海語系 (CP1257)")},
    {"Shift_JIS", QT_TRANSLATE_NOOP("Wayfold", "日文 (Shift_JIS)")},
    {"GBK", QT_TRANSLATE_NOOP("Wayfold", "簡體中文 (GBK)")},
    {"Big5-HKSCS", QT_TRANSLATE_NOOP("Wayfold", "繁體中文 (Big5-HKSCS)")},
    {"EUC-KR", QT_TRANSLATE_NOOP("Wayfold", "韓文 (EUC-KR)")},
};

QString CodePageText(const platform::CodePage& page) {
    for (const CodePageName& known : kCodePageNames) {
        if (std::string_view(known.name) == page.name) return Tr(known.shown);
    }
    return QString::fromUtf8(page.description);
}

// Why a selected file shows nothing: a short line for under the summary, and the
// whole story (what, where) for its tooltip and the map.
struct ReadProblemText {
    QString line;
    QString detail;
};

ReadProblemText ReadProblemOf(const OpenReport& report, const std::string& path) {
    const Language language = LogLanguage(CurrentLanguage());
    const QString file = QString::fromStdString(path);
    if (report.read != platform::ReadResult::Ok) {
        // The line names the kind of trouble; the detail says exactly what the
        // system answered, in the words the log uses for it.
        const QString detail = file + QStringLiteral(": ") +
                               QString::fromStdString(ReadFailureText(report.read, report.readFailure, language));
        switch (report.read) {
        case platform::ReadResult::Empty: return {Tr("⚠ 檔案是空的"), detail};
        case platform::ReadResult::TooLarge: return {Tr("⚠ 檔案太大"), detail};
        case platform::ReadResult::ReadFailed:
        case platform::ReadResult::OutOfMemory: return {Tr("⚠ 讀取失敗"), detail};
        case platform::ReadResult::CannotOpen:
        case platform::ReadResult::Locked:
        case platform::ReadResult::NotRegularFile:
        case platform::ReadResult::Ok: break;
        }
        return {Tr("⚠ 無法開啟檔案"), detail};
    }
    if (report.Damaged() || report.parse.ReadInPart()) {
        ReadWarning warning = ReadWarningOf(report, language);
        return {QString::fromStdString(warning.line), QString::fromStdString(warning.detail)};
    }
    if (!report.format) {
        QString detail = report.parse.refusal ? QString::fromStdString(DescribeRefusal(report.parse, language))
                                              : Tr("沒有一種格式認得 %1 的內容").arg(file);
        return {Tr("⚠ 不認得此檔"), detail};
    }
    return {};
}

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

// A drop the dialog takes: local files, all in one folder, as the open-file dialog
// allows. Otherwise refused says why.
struct Drop {
    std::vector<std::string> paths;
    QString refused;
};

Drop DroppedFiles(const QMimeData* data) {
    Drop drop;
    if (!data || !data->hasUrls()) return drop;
    QString folder;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            drop.refused = Tr("未採用拖放的項目: %1 不是本機的檔案").arg(url.toDisplayString());
            break;
        }
        QFileInfo info(url.toLocalFile());
        if (!info.isFile()) {
            drop.refused = Tr("未採用拖放的項目: %1 不是檔案").arg(info.absoluteFilePath());
            break;
        }
        if (drop.paths.empty()) {
            folder = info.absolutePath();
        } else if (info.absolutePath() != folder) {
            drop.refused = Tr("未採用拖放的檔案: 它們來自不同的資料夾 (%1 與 %2); 一次只能轉換同一個資料夾中的檔案")
                               .arg(folder, info.absolutePath());
            break;
        }
        drop.paths.push_back(info.absoluteFilePath().toStdString());
    }
    if (!drop.refused.isEmpty()) drop.paths.clear();
    return drop;
}

}  // namespace

// For as long as a batch runs: every control that takes input is disabled (so that
// clicks and keys meant for them are dropped, not held back and replayed afterwards),
// the tools of the menu too, and the cursor shows that the program is busy. The log
// stays readable and scrollable, without its context menu.
class CWayfoldDlg::BatchScope {
public:
    explicit BatchScope(CWayfoldDlg& dialog) : dialog_(dialog), focus_(QApplication::focusWidget()) {
        dialog_.batchRunning_ = true;
        for (QWidget* child : dialog_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || child == dialog_.log_ || child == dialog_.stopBatch_ ||
                child->focusPolicy() == Qt::NoFocus) {
                continue;
            }
            if (!child->isEnabled()) continue;
            child->setEnabled(false);
            disabled_.emplace_back(child);
        }
        for (QAction* action : {dialog_.inspectAction_, dialog_.collectAction_, dialog_.aboutAction_}) {
            if (action) action->setEnabled(false);
        }
        dialog_.languageMenu_->setEnabled(false);
        dialog_.codePageMenu_->setEnabled(false);
        dialog_.log_->setContextMenuPolicy(Qt::NoContextMenu);
        dialog_.stopRequested_ = false;
        dialog_.stopBatch_->setEnabled(true);
        dialog_.stopBatch_->show();
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~BatchScope() {
        QApplication::restoreOverrideCursor();
        dialog_.stopBatch_->hide();
        dialog_.languageMenu_->setEnabled(true);
        dialog_.codePageMenu_->setEnabled(true);
        dialog_.log_->setContextMenuPolicy(Qt::DefaultContextMenu);
        for (const QPointer<QWidget>& widget : disabled_) {
            if (widget) widget->setEnabled(true);
        }
        dialog_.batchRunning_ = false;
        if (dialog_.aboutAction_) dialog_.aboutAction_->setEnabled(true);
        dialog_.UpdateToolActions();
        // Disabling moved the keyboard focus away; give it back where it was.
        if (focus_) focus_->setFocus();
    }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

private:
    CWayfoldDlg& dialog_;
    QPointer<QWidget> focus_;
    std::vector<QPointer<QWidget>> disabled_;
};

CWayfoldDlg::CWayfoldDlg(ISettingsStore& settings, std::unique_ptr<CGPSFileManager> manager, QWidget* parent)
    : CTemplateDialog(kWayfoldDialogTemplate, parent),
      settings_(settings),
      manager_(manager ? std::move(manager) : std::make_unique<CGPSFileManager>(CreateFormatPrototypes(), kCollectFormatIndex)) {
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
    readWarning_ = Control<QLabel>(kIdcReadWarning);
    readWarning_->setStyleSheet("color: #b00000;");
    targetFormat_ = Control<QComboBox>(kIdcTargetFormat);
    createNewFolder_ = Control<QCheckBox>(kIdcCreateNewFolder);
    newFolderName_ = Control<QLineEdit>(kIdcNewFolderName);
    progress_ = Control<QProgressBar>(kIdcBatchProgress);
    batchConvert_ = Control<QPushButton>(kIdcBatchConvert);
    log_ = Control<QPlainTextEdit>(kIdcLog);
    stopBatch_ = Control<QPushButton>(kIdcStopBatch);
    openOutputFolder_ = Control<QPushButton>(kIdcOpenOutputFolder);
    options_ = Control<QPushButton>(kIdcOptions);
    workspace_ = Control<MapWorkspace>(kIdcMap);
    map_ = workspace_->Map();

    // Several files can be taken off the list at once.
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->installEventFilter(this);

    connect(selectFiles_, &QPushButton::clicked, this, &CWayfoldDlg::OnSelectFiles);
    connect(fileList_, &QListWidget::currentRowChanged, this, &CWayfoldDlg::OnFileSelChange);
    connect(Control<QPushButton>(kIdcInspect), &QPushButton::clicked, this, &CWayfoldDlg::OnInspect);
    connect(batchConvert_, &QPushButton::clicked, this, &CWayfoldDlg::OnBatchConvert);
    connect(Control<QPushButton>(kIdcPickNewest), &QPushButton::clicked, this, &CWayfoldDlg::OnPickNewest);
    connect(Control<QPushButton>(kIdcCollect), &QPushButton::clicked, this, &CWayfoldDlg::OnCollect);
    connect(stopBatch_, &QPushButton::clicked, this, &CWayfoldDlg::OnStopBatch);
    connect(openOutputFolder_, &QPushButton::clicked, this, &CWayfoldDlg::OnOpenOutputFolder);

    codePageLabel_ = Control<QLabel>(kIdcCodePage);
    // The code page the person chose for the 8-bit formats; unless one was chosen,
    // each file's is found from its texts, else the locale's.
    std::string codePage = settings_.ReadText(kSettingsSection, kKeyCodePage, "");
    if (const platform::CodePage* page = platform::FindCodePage(codePage)) {
        manager_->SetCodePage(*page);
    } else {
        manager_->SetAutomaticCodePage(platform::LocaleCodePage());
    }

    BuildMenu();
    SetUpTransforms();

    // The background tiles are kept in the user's cache folder; none until the person
    // names a tile server.
    tiles_ = new map::TileCache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                    QStringLiteral("/tiles"),
                                this);
    tiles_->SetSource(QString::fromStdString(settings_.ReadText(kSettingsSection, kKeyTileAddress, "")),
                      QString::fromStdString(settings_.ReadText(kSettingsSection, kKeyTileAttribution, "")));
    map_->SetTileSource(tiles_);

    createNewFolder_->setChecked(settings_.ReadInt(kSettingsSection, kKeyCreateNewFolder, 0) != 0);
    newFolderName_->setText(QString::fromStdString(settings_.ReadText(kSettingsSection, kKeyNewFolderName, "")));
    sourceFolder_->setText(QString::fromStdString(settings_.ReadText(kSettingsSection, kKeySourceFolder, "")));
    batchConvert_->setEnabled(false);

    // The options are kept as soon as they are changed, not only by a batch.
    connect(createNewFolder_, &QCheckBox::toggled, this, [this](bool checked) {
        settings_.WriteInt(kSettingsSection, kKeyCreateNewFolder, checked ? 1 : 0);
    });
    connect(newFolderName_, &QLineEdit::editingFinished, this, [this]() {
        settings_.WriteText(kSettingsSection, kKeyNewFolderName, newFolderName_->text().toStdString());
    });
    connect(targetFormat_, &QComboBox::activated, this, &CWayfoldDlg::StoreTarget);

    // Files dropped from a file manager are taken as if chosen in the open-file
    // dialog; the folder name field must not take them as text.
    setAcceptDrops(true);
    newFolderName_->setAcceptDrops(false);

    RestoreGeometry();
    UpdateToolActions();
}

void CWayfoldDlg::BuildMenu() {
    // Window managers give a program no system menu of its own to add to, so the
    // About item lives in the dialog's menu, with the same command id; the menu opens
    // from the 「選項」 button and as the window's context menu. The inspection and
    // collection dialogs, whose buttons stay hidden, are reached there and by their
    // shortcuts, which work anywhere in the window.
    systemMenu_ = new QMenu(this);
    auto addItem = [this](const QString& text, const QKeySequence& shortcut) {
        QAction* action = systemMenu_->addAction(text);
        action->setShortcut(shortcut);
        addAction(action);
        return action;
    };
    inspectAction_ = addItem(Control<QPushButton>(kIdcInspect)->text(), QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(inspectAction_, &QAction::triggered, this, &CWayfoldDlg::OnInspect);
    collectAction_ = addItem(Control<QPushButton>(kIdcCollect)->text(), QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(collectAction_, &QAction::triggered, this, &CWayfoldDlg::OnCollect);
    systemMenu_->addSeparator();

    languageMenu_ = systemMenu_->addMenu(QString());
    auto* languages = new QActionGroup(languageMenu_);
    languageAuto_ = languageMenu_->addAction(QString());
    // Each language is named in itself, so that a person who reads only one finds it.
    languageChinese_ = languageMenu_->addAction(QStringLiteral("中文 (繁體)"));
    languageEnglish_ = languageMenu_->addAction(QStringLiteral("English"));
    const std::string stored = settings_.ReadText(kSettingsSection, kKeyLanguage, "");
    for (QAction* action : {languageAuto_, languageChinese_, languageEnglish_}) {
        action->setCheckable(true);
        languages->addAction(action);
    }
    (stored == LanguageSettingValue(UiLanguage::Chinese)   ? languageChinese_
     : stored == LanguageSettingValue(UiLanguage::English) ? languageEnglish_
                                                           : languageAuto_)
        ->setChecked(true);
    connect(languageAuto_, &QAction::triggered, this, [this] {
        settings_.WriteText(kSettingsSection, kKeyLanguage, "");
        InstallLanguage(*QCoreApplication::instance(), ChosenLanguage(settings_));
    });
    connect(languageChinese_, &QAction::triggered, this, [this] { ChooseLanguage(UiLanguage::Chinese); });
    connect(languageEnglish_, &QAction::triggered, this, [this] { ChooseLanguage(UiLanguage::English); });

    codePageMenu_ = systemMenu_->addMenu(QString());
    auto* pages = new QActionGroup(codePageMenu_);
    QAction* automatic = codePageMenu_->addAction(QString());
    automatic->setCheckable(true);
    automatic->setData(QString::fromLatin1(kAutomaticCodePage));
    automatic->setChecked(manager_->AutomaticCodePage());
    pages->addAction(automatic);
    connect(automatic, &QAction::triggered, this, [this] { ChooseCodePage(kAutomaticCodePage); });
    codePageMenu_->addSeparator();
    for (const platform::CodePage& page : platform::CodePages()) {
        QAction* action = codePageMenu_->addAction(QString());
        action->setCheckable(true);
        action->setData(QString::fromUtf8(page.name));
        action->setChecked(!manager_->AutomaticCodePage() && &page == &manager_->CodePage());
        pages->addAction(action);
        const std::string name = page.name;
        connect(action, &QAction::triggered, this, [this, name] { ChooseCodePage(name); });
    }
    // What a FIT output is: an activity of a recorded track, or a course to follow.
    fitTypeMenu_ = systemMenu_->addMenu(QString());
    auto* fitTypes = new QActionGroup(fitTypeMenu_);
    const std::string fitType = settings_.ReadText(kSettingsSection, kKeyFitType, "");
    fitAutomatic_ = fitTypeMenu_->addAction(QString());
    fitActivity_ = fitTypeMenu_->addAction(QString());
    fitCourse_ = fitTypeMenu_->addAction(QString());
    for (auto [action, value] : {std::pair{fitAutomatic_, ""}, {fitActivity_, "activity"}, {fitCourse_, "course"}}) {
        action->setCheckable(true);
        action->setChecked(fitType == value);
        fitTypes->addAction(action);
        const std::string stored = value;
        connect(action, &QAction::triggered, this,
                [this, stored] { settings_.WriteText(kSettingsSection, kKeyFitType, stored); });
    }
    if (!fitActivity_->isChecked() && !fitCourse_->isChecked()) fitAutomatic_->setChecked(true);
    tileAction_ = systemMenu_->addAction(QString());
    connect(tileAction_, &QAction::triggered, this, &CWayfoldDlg::OnEditTileSource);
    systemMenu_->addSeparator();

    aboutAction_ = systemMenu_->addAction(QString());
    aboutAction_->setData(kIdmAboutBox);
    connect(aboutAction_, &QAction::triggered, this, [this]() { OnSysCommand(kIdmAboutBox); });
    closeAction_ = addItem(QString(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(closeAction_, &QAction::triggered, this, &QWidget::close);
    options_->setMenu(systemMenu_);
    RetranslateMenu();
}

void CWayfoldDlg::RetranslateMenu() {
    inspectAction_->setText(Control<QPushButton>(kIdcInspect)->text());
    collectAction_->setText(Control<QPushButton>(kIdcCollect)->text());
    languageMenu_->setTitle(Tr("語言(&L)"));
    languageAuto_->setText(Tr("依系統設定"));
    codePageMenu_->setTitle(Tr("文字編碼(&E)"));
    for (QAction* action : codePageMenu_->actions()) {
        if (action->data().toString() == QLatin1String(kAutomaticCodePage)) {
            action->setText(Tr("自動判斷 (依檔案的文字, 否則依系統地區設定)"));
        } else if (const platform::CodePage* page = platform::FindCodePage(action->data().toString().toStdString())) {
            action->setText(CodePageText(*page));
        }
    }
    fitTypeMenu_->setTitle(Tr("FIT 檔案類型(&F)"));
    fitAutomatic_->setText(Tr("自動 (有時間的航跡: 活動, 其他: 路線)"));
    fitActivity_->setText(Tr("活動 (紀錄的航跡, 分圈與總計)"));
    fitCourse_->setText(Tr("路線 (供導航的路線)"));
    tileAction_->setText(Tr("地圖底圖(&M)..."));
    aboutAction_->setText(DialogText(kAboutMenuText));
    closeAction_->setText(DialogText(kCloseMenuText));
}

void CWayfoldDlg::RestoreGeometry() {
    // Qt's own record of the window (its frame, its place and whether it was
    // maximized), which comes back where it was under any window manager.
    QByteArray geometry = QByteArray::fromBase64(
        QByteArray::fromStdString(settings_.ReadText(kSettingsSection, kKeyWindowGeometry, "")));
    if (!geometry.isEmpty() && restoreGeometry(geometry)) return;
    // Settings of an earlier version: the size and the frame's place.
    int width = settings_.ReadInt(kSettingsSection, kKeyWindowWidth, 0);
    int height = settings_.ReadInt(kSettingsSection, kKeyWindowHeight, 0);
    QRect available = screen() ? screen()->availableGeometry() : QRect();
    if (width > 0 && height > 0) {
        QSize stored(width, height);
        if (!available.isEmpty()) stored = stored.boundedTo(available.size());
        resize(stored.expandedTo(minimumSize()));
    }
    // The place is taken only where the window's title bar lands on a screen, so a
    // window last shown on a screen that is gone comes back into sight.
    const int unset = std::numeric_limits<int>::min();
    int x = settings_.ReadInt(kSettingsSection, kKeyWindowX, unset);
    int y = settings_.ReadInt(kSettingsSection, kKeyWindowY, unset);
    if (x == unset || y == unset) return;
    QPoint corner(x, y);
    QPoint titleBar = corner + QPoint(std::min(width > 0 ? width : this->width(), 200) / 2, 10);
    for (QScreen* each : QGuiApplication::screens()) {
        if (each->availableGeometry().contains(titleBar)) {
            move(corner);
            return;
        }
    }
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
    if (batchRunning_ || systemMenu_->actions().isEmpty()) return;
    systemMenu_->popup(event->globalPos());
}

void CWayfoldDlg::keyPressEvent(QKeyEvent* event) {
    // This is the program's window: neither key closes it. Enter presses a focused
    // push button; in the folder name field the field has ended the edit already.
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && button->isVisible() && button->isEnabled()) button->click();
        event->accept();
        return;
    }
    default:
        CTemplateDialog::keyPressEvent(event);
    }
}

void CWayfoldDlg::OnSelectFiles() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::OpenFiles;
    request.parent = this;
    request.title = selectFiles_->text().toStdString();
    request.initialFolder = settings_.ReadText(kSettingsSection, kKeySourceFolder, "");
    request.nameFilters = OpenNameFilters(*manager_);
    std::vector<std::string> paths = RunFileDialog(request);
    if (paths.empty()) return;
    TakeChosenFiles(paths);
}

void CWayfoldDlg::TakeChosenFiles(const std::vector<std::string>& paths) {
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

void CWayfoldDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Copy, never move: a file manager deletes what a move took. Any drop of files is
    // let in, so that one the dialog cannot take can say why.
    if (!batchRunning_ && (event->possibleActions() & Qt::CopyAction) && event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CWayfoldDlg::dragMoveEvent(QDragMoveEvent* event) {
    if (!batchRunning_ && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CWayfoldDlg::dropEvent(QDropEvent* event) {
    if (batchRunning_ || !(event->possibleActions() & Qt::CopyAction) || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    Drop drop = DroppedFiles(event->mimeData());
    if (drop.paths.empty()) {
        // Nothing is taken; the list stays as it was and the log says why.
        event->ignore();
        LogNotTaken(drop.refused, {});
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    TakeChosenFiles(drop.paths);
}

void CWayfoldDlg::LogNotTaken(const QString& why, const QStringList& names) {
    QtLogSink sink(log_);
    sink.AppendLog(why.toStdString());
    sink.AppendLog(kLogLineEnd);
    for (const QString& name : names) sink.AppendNote(name.toStdString());
}

void CWayfoldDlg::OpenFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    std::vector<std::string> taken;
    QStringList otherFolders, notFiles;
    QString folder;
    for (const QString& given : paths) {
        QFileInfo info(given);
        if (!info.isFile()) {
            notFiles << info.absoluteFilePath();
            continue;
        }
        if (taken.empty()) folder = info.absolutePath();
        if (info.absolutePath() != folder) {
            otherFolders << info.absoluteFilePath();
            continue;
        }
        taken.push_back(info.absoluteFilePath().toStdString());
    }
    if (!taken.empty()) {
        preferredName_ = SplitFolder(taken.front()).second;
        TakeChosenFiles(taken);
    }
    // After the files are listed (which empties the log): what was left out.
    if (!otherFolders.isEmpty()) {
        LogNotTaken(Tr("未列出其他資料夾中的檔案 (只列出 %1 中的檔案):").arg(folder + QLatin1Char('/')), otherFolders);
    }
    if (!notFiles.isEmpty()) LogNotTaken(Tr("未列出不是檔案的名稱:"), notFiles);
}

void CWayfoldDlg::ShowChosenFiles(std::vector<std::string> names) {
    {
        const QSignalBlocker quiet(fileList_);
        SetListLines(fileList_, std::move(names));
    }
    fileCountLabel_->setText(Number(fileCount_));
    SelectFirstFile();
    log_->clear();
    progress_->hide();
    OnFileSelChange();
    UpdateToolActions();
}

void CWayfoldDlg::SelectFirstFile() {
    const QSignalBlocker quiet(fileList_);
    if (fileList_->count() == 0) return;
    int row = 0;
    // Files named on the command line show the first named, wherever it sorts.
    if (!preferredName_.empty()) {
        std::vector<std::string> lines = ListLines(fileList_);
        auto found = std::find(lines.begin(), lines.end(), preferredName_);
        if (found != lines.end()) row = static_cast<int>(found - lines.begin());
        preferredName_.clear();
    }
    fileList_->setCurrentRow(row);
}

void CWayfoldDlg::UpdateToolActions() {
    inspectAction_->setEnabled(!batchRunning_ && currentFile_ != nullptr);
    collectAction_->setEnabled(!batchRunning_ && fileList_->count() > 0);
}

void CWayfoldDlg::OnFileSelChange() {
    RunGuarded(this, [this] { ShowSelectedFile(); });
}

void CWayfoldDlg::ShowSelectedFile() {
    QListWidgetItem* selected = fileList_->currentItem();
    if (!selected) return;
    QVariant bytes = selected->data(Qt::UserRole);
    std::string name = bytes.isValid() ? bytes.toByteArray().toStdString() : selected->text().toStdString();
    std::string path = sourceFolder_->text().toStdString() + name;

    wayPointList_->clear();
    wayPointCount_->setText(Number(0));
    trackList_->clear();
    trackCount_->setText(Number(0));
    routeCount_->setText(Number(0));
    mapCount_->setText(Number(0));

    currentFile_.reset();
    map_->Clear();
    workspace_->ShowData(nullptr);
    ShowCodePage(FileSummary{});
    OpenReport opened;
    currentFile_ = manager_->OpenFile(path, &opened);
    ReadProblemText problem = ReadProblemOf(opened, path);
    readWarning_->setText(problem.line);
    readWarning_->setToolTip(problem.detail);
    UpdateToolActions();
    if (!currentFile_) {
        // The summary stays at 0; the map says why, with where.
        map_->SetMessage(problem.line + QLatin1Char('\n') + problem.detail);
        RefreshTargets();
        return;
    }

    FileSummary summary = SummarizeFile(*currentFile_);
    wayPointCount_->setText(Number(summary.wayPointCount));
    wayPointList_->setUpdatesEnabled(false);
    for (const std::string& line : summary.wayPointLines) wayPointList_->addItem(QString::fromStdString(line));
    wayPointList_->setUpdatesEnabled(true);
    wayPointList_->scrollToTop();
    trackCount_->setText(Number(summary.trackCount));
    for (const TrackSummary& track : summary.tracks) {
        trackList_->addItem(QString::fromStdString(track.name) + TrN(" (%n點)", track.pointCount));
    }
    trackList_->scrollToTop();
    ShowCodePage(summary);
    routeCount_->setText(Number(summary.routeCount));
    mapCount_->setText(Number(summary.mapCount));

    ShowMap();
    RefreshTargets();
}

void CWayfoldDlg::ShowCodePage(const FileSummary& summary) {
    if (summary.codePageOrigin == platform::CodePageOrigin::NoTexts || !summary.codePage) {
        codePageLabel_->clear();
        codePageLabel_->setToolTip(QString());
        return;
    }
    const char* origin = summary.codePageOrigin == platform::CodePageOrigin::Found   ? QT_TRANSLATE_NOOP("Wayfold", "判斷")
                         : summary.codePageOrigin == platform::CodePageOrigin::Locale ? QT_TRANSLATE_NOOP("Wayfold", "地區")
                                                                                       : QT_TRANSLATE_NOOP("Wayfold", "所選");
    codePageLabel_->setText(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(summary.codePage->name), Tr(origin)));
    codePageLabel_->setToolTip(QString::fromStdString(CodePageLine(summary, LogLanguage(CurrentLanguage()))));
}

void CWayfoldDlg::ShowMap() {
    std::optional<gps::Data> data = ReadModel(*currentFile_);
    auto scene = std::make_shared<map::MapScene>(data ? *data : gps::Data());
    map_->SetScene(scene);
    // The item list, statistics and profiles keep the model; the dialog does not.
    workspace_->ShowData(data ? std::make_shared<const gps::Data>(std::move(*data)) : nullptr);
    data.reset();
    if (scene->Empty()) map_->SetMessage(Tr("此檔沒有可以畫在地圖上的位置"));
}

void CWayfoldDlg::RefreshTargets() {
    // The targets of the shown file; for one that cannot be read, those of the first
    // listed file that can, so that the batch still runs for the files it reaches.
    std::unique_ptr<CGPSFile> other;
    const CGPSFile* source = currentFile_.get();
    if (!source) {
        const std::string folder = sourceFolder_->text().toStdString();
        for (const std::string& name : ListLines(fileList_)) {
            other = manager_->OpenFile(folder + name);
            if (other) break;
        }
        source = other.get();
    }
    targetsFormatId_ = source ? source->formatId : 0;
    int offered = 0;
    if (source) {
        int32_t remembered = settings_.ReadInt(kSettingsSection, DefaultTargetKey(source->formatId), -1);
        offered = FillTargetCombo(targetFormat_, TargetEntries(*manager_, *source), remembered);
    } else {
        // Nothing listed can be read: the list must not suggest a target.
        targetFormat_->clear();
    }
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

void CWayfoldDlg::StoreTarget() {
    int selected = targetFormat_->currentIndex();
    if (targetsFormatId_ == 0 || selected < 0) return;
    settings_.WriteInt(kSettingsSection, DefaultTargetKey(targetsFormatId_), targetFormat_->itemData(selected).toInt());
}

void CWayfoldDlg::OnBatchConvert() {
    if (batchRunning_) return;
    log_->clear();
    int selected = targetFormat_->currentIndex();
    if (selected < 0) return;
    int32_t targetIndex = targetFormat_->itemData(selected).toInt();
    StoreTarget();
    std::string sourceFolder = sourceFolder_->text().toStdString();
    std::string newFolderName = newFolderName_->text().toStdString();
    bool createNewFolder = createNewFolder_->isChecked();
    std::vector<std::string> names = BatchFileNames();

    QtLogSink sink(log_);
    {
        BatchScope scope(*this);
        progress_->setRange(0, std::max<int>(1, static_cast<int>(names.size()) * kStepsPerFile));
        progress_->setValue(0);
        progress_->setFormat(ProgressText(0, names.size()));
        progress_->show();
        // A batch that ran through every file fills the bar, though some file in it
        // may have failed (its line says so).
        BatchResult result;
        result.ranToEnd = false;
        RunGuarded(this, [&] {
            BatchRequest request;
            request.sourceFolder = sourceFolder;
            request.fileNames = names;
            request.targetIndex = targetIndex;
            request.createNewFolder = createNewFolder;
            request.newFolderName = newFolderName;
            request.language = LogLanguage(CurrentLanguage());
            request.transforms = transforms_;
            request.writeOptions.fitKind = fitActivity_->isChecked() ? WriteOptions::FitKind::Activity
                                           : fitCourse_->isChecked() ? WriteOptions::FitKind::Course
                                                                     : WriteOptions::FitKind::Automatic;
            BatchConvert(*manager_, request, sink, settings_, this, &result);
        });
        bool ranToEnd = result.ranToEnd;
        if (ranToEnd) {
            progress_->setValue(progress_->maximum());
            progress_->setFormat(ProgressText(names.size(), names.size()));
        }
        // The outputs' folder can be opened once the batch has written into it.
        std::string folder = ::OutputFolder(sourceFolder, createNewFolder, newFolderName);
        outputFolder_ = QFileInfo(QString::fromStdString(folder)).isDir() ? folder : std::string();
    }
    openOutputFolder_->setEnabled(!outputFolder_.empty());
    if (closePending_) {
        closePending_ = false;
        done(pendingResult_);
    }
}

void CWayfoldDlg::OnBatchStep(size_t fileIndex, size_t fileCount, BatchStep step) {
    // The steps of a file are counted in the order BatchStep lists them.
    progress_->setValue(static_cast<int>(fileIndex) * kStepsPerFile + static_cast<int>(step));
    progress_->setFormat(ProgressText(fileIndex + 1, fileCount));
    // Repaint, let the window be moved, and take a close request, which waits for
    // the end. The controls are disabled, so no click or key is kept for later.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CWayfoldDlg::OnInspect() {
    RunGuarded(this, [this] {
        const platform::CodePage& page = currentFile_ ? currentFile_->TextCodePage() : manager_->CodePage();
        CInsideGPSFileDlg dialog(currentFile_.get(), this, page);
        dialog.exec();
    });
}

void CWayfoldDlg::OnCollect() {
    RunGuarded(this, [this] {
        CCollectGPSDlg dialog(fileList_, sourceFolder_->text().toStdString(), *manager_, this);
        dialog.exec();
    });
}

void CWayfoldDlg::OnStopBatch() {
    if (!batchRunning_) return;
    stopRequested_ = true;
    stopBatch_->setEnabled(false);
}

void CWayfoldDlg::OnOpenOutputFolder() {
    if (outputFolder_.empty()) return;
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(outputFolder_)))) return;
    // No file manager answered: the log says so, with the path to copy from it.
    LogNotTaken(Tr("無法開啟輸出資料夾: 沒有檔案管理程式回應。資料夾的路徑 (可複製):"),
                {QString::fromStdString(outputFolder_)});
}

void CWayfoldDlg::RemoveSelectedFiles() {
    if (batchRunning_) return;
    QList<QListWidgetItem*> selected = fileList_->selectedItems();
    if (selected.isEmpty()) return;
    // The file after the last one taken off stays selected; after the end of the list,
    // the one before it.
    int last = 0;
    for (QListWidgetItem* item : selected) last = std::max(last, fileList_->row(item));
    QListWidgetItem* next = nullptr;
    for (int row = last + 1; row < fileList_->count() && !next; ++row) next = fileList_->item(row);
    for (int row = last - 1; row >= 0 && !next; --row) {
        if (!fileList_->item(row)->isSelected()) next = fileList_->item(row);
    }
    int row = -1;
    {
        const QSignalBlocker quiet(fileList_);
        for (QListWidgetItem* item : selected) delete fileList_->takeItem(fileList_->row(item));
        if (next) {
            fileList_->setCurrentItem(next, QItemSelectionModel::ClearAndSelect);
            row = fileList_->row(next);
        }
    }
    fileCount_ = fileList_->count();
    fileCountLabel_->setText(Number(fileCount_));
    if (row >= 0) {
        OnFileSelChange();
    } else {
        // The list is empty: so is the summary, and there is nothing to convert.
        currentFile_.reset();
        for (QLabel* counter : {wayPointCount_, trackCount_, routeCount_, mapCount_}) counter->setText(Number(0));
        wayPointList_->clear();
        trackList_->clear();
        readWarning_->clear();
        readWarning_->setToolTip(QString());
        map_->Clear();
        workspace_->ShowData(nullptr);
        targetFormat_->clear();
        targetsFormatId_ = 0;
        batchConvert_->setEnabled(false);
    }
    UpdateToolActions();
}

bool CWayfoldDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fileList_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            RemoveSelectedFiles();
            return true;
        }
    }
    return CTemplateDialog::eventFilter(watched, event);
}

void CWayfoldDlg::changeEvent(QEvent* event) {
    CTemplateDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    RetranslateMenu();
    ShowTransformSummary();
    const bool chinese = CurrentLanguage() == UiLanguage::Chinese;
    const std::string stored = settings_.ReadText(kSettingsSection, kKeyLanguage, "");
    languageAuto_->setChecked(stored.empty());
    languageChinese_->setChecked(!stored.empty() && chinese);
    languageEnglish_->setChecked(!stored.empty() && !chinese);
    // What the dialog wrote itself: the summary's warning, the target list, the map.
    if (currentFile_ || fileList_->currentItem()) OnFileSelChange();
    if (progress_->isVisible() && progress_->maximum() > 0) {
        int shownFiles = (progress_->value() + kStepsPerFile - 1) / kStepsPerFile;
        progress_->setFormat(ProgressText(static_cast<size_t>(shownFiles), progress_->maximum() / kStepsPerFile));
    }
}

void CWayfoldDlg::ChooseLanguage(UiLanguage language) {
    settings_.WriteText(kSettingsSection, kKeyLanguage, LanguageSettingValue(language));
    InstallLanguage(*QCoreApplication::instance(), language);
}

void CWayfoldDlg::ChooseCodePage(const std::string& name) {
    if (batchRunning_) return;
    const platform::CodePage* page = platform::FindCodePage(name);
    if (page) {
        manager_->SetCodePage(*page);
    } else if (name == kAutomaticCodePage) {
        manager_->SetAutomaticCodePage(platform::LocaleCodePage());
    } else {
        return;
    }
    const std::string chosen = page ? page->name : kAutomaticCodePage;
    settings_.WriteText(kSettingsSection, kKeyCodePage, chosen);
    for (QAction* action : codePageMenu_->actions()) {
        action->setChecked(action->data().toString() == QString::fromStdString(chosen));
    }
    // The shown file's texts are read again in the new code page.
    if (fileList_->currentItem()) OnFileSelChange();
}

void CWayfoldDlg::SetTileSource(const QString& addressTemplate, const QString& attribution) {
    QString address = addressTemplate.trimmed();
    settings_.WriteText(kSettingsSection, kKeyTileAddress, address.toStdString());
    settings_.WriteText(kSettingsSection, kKeyTileAttribution, attribution.trimmed().toStdString());
    tiles_->SetSource(address, attribution.trimmed());
    map_->update();
}

void CWayfoldDlg::OnEditTileSource() {
    QDialog dialog(this);
    dialog.setWindowTitle(Tr("地圖底圖"));
    auto* layout = new QFormLayout(&dialog);
    auto* help = new QLabel(Tr("圖磚伺服器的位址, 以 {z}、{x}、{y} 代表縮放層級與圖磚編號, 例如 "
                               "https://tile.example.org/{z}/{x}/{y}.png。留空則不使用底圖。請遵守伺服器的使用規定。"),
                            &dialog);
    help->setWordWrap(true);
    layout->addRow(help);
    auto* address = new QLineEdit(tiles_->AddressTemplate(), &dialog);
    address->setObjectName(QStringLiteral("tileAddress"));
    address->setMinimumWidth(420);
    layout->addRow(Tr("圖磚位址:"), address);
    auto* attribution = new QLineEdit(tiles_->Attribution(), &dialog);
    attribution->setObjectName(QStringLiteral("tileAttribution"));
    layout->addRow(Tr("著作權聲明:"), attribution);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        QString text = address->text().trimmed();
        if (!text.isEmpty() && !map::IsTileAddressTemplate(text)) {
            QMessageBox::warning(&dialog, dialog.windowTitle(),
                                 Tr("位址須以 http:// 或 https:// 開頭, 並含有 {z}、{x} 與 {y}。"));
            return;
        }
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() == QDialog::Accepted) SetTileSource(address->text(), attribution->text());
}

void CWayfoldDlg::StoreOptions() {
    settings_.WriteInt(kSettingsSection, kKeyCreateNewFolder, createNewFolder_->isChecked() ? 1 : 0);
    settings_.WriteText(kSettingsSection, kKeyNewFolderName, newFolderName_->text().toStdString());
    StoreTarget();
    std::string folder = sourceFolder_->text().toStdString();
    if (!folder.empty()) settings_.WriteText(kSettingsSection, kKeySourceFolder, folder);
    QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
    if (size.isEmpty()) size = this->size();
    settings_.WriteInt(kSettingsSection, kKeyWindowWidth, size.width());
    settings_.WriteInt(kSettingsSection, kKeyWindowHeight, size.height());
    // The frame's place, as move() takes it back at the next start.
    QPoint place = isMaximized() || isFullScreen() ? normalGeometry().topLeft() : pos();
    settings_.WriteInt(kSettingsSection, kKeyWindowX, place.x());
    settings_.WriteInt(kSettingsSection, kKeyWindowY, place.y());
    settings_.WriteText(kSettingsSection, kKeyWindowGeometry, saveGeometry().toBase64().toStdString());
}

void CWayfoldDlg::done(int result) {
    if (batchRunning_) {
        closePending_ = true;
        pendingResult_ = result;
        return;
    }
    StoreOptions();
    QDialog::done(result);
}
