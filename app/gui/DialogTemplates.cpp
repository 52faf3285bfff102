#include "app/gui/DialogTemplates.h"

#include "WayfoldVersion.h"
#include "app/gui/ResourceIds.h"

#include <QtGlobal>

namespace {

using K = ControlKind;

// About box: the program's icon, its name and version, and a button to close it.
constexpr ControlTemplate kAboutBoxControls[] = {
    {kIdcStatic, K::Icon, "", 14, 14, 21, 20, kStyleNone},
    {kIdcStatic, K::Label, "Wayfold " WAYFOLD_VERSION " 版", 42, 14, 114, 8, kStyleNone},
    {kIdOk, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "確定"), 113, 41, 50, 14, kStyleDefault},
};

// The version's texts, translated once for every version (DialogText).
[[maybe_unused]] constexpr const char* kVersionTexts[] = {QT_TRANSLATE_NOOP("Dialog", "Wayfold %1 版")};

// When the main dialog grows, the source side takes a quarter of the extra width, the
// target side a quarter and the map half. Of the extra height the file list takes a
// quarter, the waypoint list half and the track list a quarter; the log and the map
// take all of it. The rest keeps its place beside or below what grows.
constexpr EdgeShares kStay = {};
constexpr EdgeShares kSourceWidth = {0, 0, 1, 0};
constexpr EdgeShares kRightOfSource = {1, 0, 1, 0};
constexpr EdgeShares kTargetWidth = {1, 0, 2, 0};
constexpr EdgeShares kRightOfTarget = {2, 0, 2, 0};
constexpr EdgeShares kBelowFiles = {0, 1, 0, 1};
constexpr EdgeShares kBelowWayPoints = {0, 3, 0, 3};
constexpr EdgeShares kBesideTracks = {1, 3, 1, 3};

constexpr ControlTemplate kWayfoldDialogControls[] = {
    {kIdcStatic, K::GroupBox, QT_TRANSLATE_NOOP("Dialog", "待轉檔案"), 7, 10, 157, 257, kStyleNone, {0, 0, 1, 4}},
    {kIdcSelectFiles, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "選擇待轉檔(可複選)..."), 14, 20, 99, 14, kStyleNone, kStay},
    {kIdcFileCount, K::Label, "0", 121, 21, 34, 11, kStyleCentred | kStyleSunken, kRightOfSource},
    {kIdcSourceFolder, K::Edit, "", 15, 39, 141, 14, kStyleReadOnly, kSourceWidth},
    {kIdcFileList, K::ListBox, "", 14, 57, 142, 51, kStyleSorted, {0, 0, 1, 1}},
    {kIdcPickNewest, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "自動選最新檔"), 15, 111, 58, 14, kStyleNone, kBelowFiles},
    {kIdcInspect, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "研究..."), 106, 111, 50, 14, kStyleHidden | kStyleDisabled, {1, 1, 1, 1}},
    {kIdcCollect, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "蒐集..."), 107, 127, 50, 14, kStyleHidden | kStyleDisabled, {1, 1, 1, 1}},
    {kIdcStatic, K::Label, QT_TRANSLATE_NOOP("Dialog", "航點:"), 14, 136, 28, 8, kStyleNone, kBelowFiles},
    {kIdcWayPointCount, K::Label, "0", 43, 133, 43, 11, kStyleCentred | kStyleSunken, kBelowFiles},
    // The code page the shown file's texts were read in, and whether it was found
    // from them; the whole story is its tooltip.
    {kIdcCodePage, K::Label, "", 90, 135, 66, 9, kStyleNone, {0, 1, 1, 1}},
    {kIdcWayPointList, K::ListBox, "", 14, 147, 141, 54, kStyleNone, {0, 1, 1, 3}},
    {kIdcStatic, K::Label, QT_TRANSLATE_NOOP("Dialog", "航跡:"), 14, 206, 28, 8, kStyleNone, kBelowWayPoints},
    {kIdcTrackCount, K::Label, "0", 43, 204, 43, 11, kStyleCentred | kStyleSunken, kBelowWayPoints},
    {kIdcTrackList, K::ListBox, "", 14, 217, 107, 37, kStyleNone, {0, 3, 1, 4}},
    // Says that the shown file was read only in part, or refused as damaged; the
    // whole reason is its tooltip.
    {kIdcReadWarning, K::Label, "", 14, 256, 107, 9, kStyleNone, {0, 4, 1, 4}},
    {kIdcStatic, K::Label, QT_TRANSLATE_NOOP("Dialog", "航線:"), 127, 207, 25, 8, kStyleNone, kBesideTracks},
    {kIdcRouteCount, K::Label, "0", 127, 219, 28, 11, kStyleCentred | kStyleSunken, kBesideTracks},
    {kIdcStatic, K::Label, QT_TRANSLATE_NOOP("Dialog", "地圖:"), 127, 234, 25, 8, kStyleNone, kBesideTracks},
    {kIdcMapCount, K::Label, "0", 127, 247, 28, 11, kStyleCentred | kStyleSunken, kBesideTracks},
    {kIdcStatic, K::GroupBox, QT_TRANSLATE_NOOP("Dialog", "轉檔設定"), 173, 10, 171, 119, kStyleNone, kTargetWidth},
    {kIdcStatic, K::Label, QT_TRANSLATE_NOOP("Dialog", "轉成檔案格式:"), 178, 22, 57, 8, kStyleNone, kRightOfSource},
    {kIdcTargetFormat, K::DropDownList, "", 178, 33, 158, 62, kStyleNone, kTargetWidth},
    {kIdcCreateNewFolder, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "放置於新建目錄中:"), 180, 51, 73, 10, kStyleNone, kRightOfSource},
    {kIdcNewFolderName, K::Edit, "", 258, 49, 79, 14, kStyleNone, kTargetWidth},
    // Opens the folder the last batch wrote into; enabled once it has written there.
    {kIdcOpenOutputFolder, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "開啟輸出資料夾"), 178, 88, 80, 14, kStyleDisabled,
     kRightOfSource},
    // The menu of the program's choices and tools, also the window's context menu.
    {kIdcOptions, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "選項"), 286, 88, 50, 14, kStyleNone, kRightOfTarget},
    // Shown from the start of a batch until other files are chosen.
    {kIdcBatchProgress, K::ProgressBar, "", 178, 108, 112, 12, kStyleHidden, kTargetWidth},
    // Shown while a batch runs: ends it after the file under way.
    {kIdcStopBatch, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "停止"), 294, 107, 42, 14, kStyleHidden, kRightOfTarget},
    {kIdcBatchConvert, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "批次轉檔..."), 174, 135, 100, 22, kStyleDisabled, kTargetWidth},
    // Converts only the files selected in the list, as the batch converts them all.
    {kIdcConvertSelected, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "只轉選取檔"), 278, 135, 66, 22, kStyleDisabled,
     kRightOfTarget},
    // What the batch will do to the data (the transforms dialog's choices), and the
    // button that opens that dialog.
    {kIdcTransformSummary, K::Label, "", 178, 66, 104, 20, kStyleNone, kTargetWidth},
    {kIdcTransforms, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "資料轉換..."), 286, 66, 50, 14, kStyleNone, kRightOfTarget},
    {kIdcLog, K::MultiLineEdit, "", 174, 161, 170, 106, kStyleReadOnly | kStyleVScroll, {1, 0, 2, 4}},
    // The shown file drawn on a map, beside the list of its items, their statistics
    // and the profile of the picked line.
    {kIdcMap, K::MapWorkspace, "", 351, 14, 232, 253, kStyleNone, {2, 0, 4, 4}},
};

constexpr ControlTemplate kInsideGPSFileControls[] = {
    {kIdcInspectTree, K::TreeView, "", 7, 7, 396, 283, kStyleNone},
};

// When the collection dialog grows, the keyword field and the lists take all the extra
// width and the buttons keep to the right; the list of matches takes three quarters
// of the extra height and the problems below it a quarter.
constexpr EdgeShares kCollectRight = {4, 0, 4, 0};
constexpr ControlTemplate kCollectGPSControls[] = {
    {kIdcStatic, K::Label, QT_TRANSLATE_NOOP("Dialog", "蒐集關鍵詞:"), 7, 10, 49, 8, kStyleNone, kStay},
    {kIdcKeyword, K::Edit, "", 57, 7, 75, 14, kStyleNone, {0, 0, 4, 0}},
    {kIdcStatic, K::Label, QT_TRANSLATE_NOOP("Dialog", "蒐集合格航點:"), 7, 29, 61, 8, kStyleNone, kStay},
    {kIdcCollectCount, K::Label, "0", 81, 27, 49, 11, kStyleCentred | kStyleSunken, kStay},
    {kIdcMatchList, K::ListBox, "", 7, 42, 125, 136, kStyleSorted, {0, 0, 4, 3}},
    // The inputs a run could not read, or read only in part, and why.
    {kIdcCollectProblems, K::MultiLineEdit, "", 7, 182, 184, 36, kStyleReadOnly | kStyleVScroll, {0, 3, 4, 4}},
    {kIdcCollectRun, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "蒐集"), 141, 7, 50, 14, kStyleNone, kCollectRight},
    {kIdcSaveCollection, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "儲存檔案..."), 141, 42, 50, 14, kStyleNone,
     kCollectRight},
};

// The transforms a batch applies, in the order the stage applies them: each on or off,
// with its value as wayfold-cli takes it.
constexpr ControlTemplate kTransformsControls[] = {
    {kIdcStatic, K::Label, QT_TRANSLATE_NOOP("Dialog", "保留:"), 7, 9, 40, 8, kStyleNone},
    {kIdcKeepWaypoints, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "航點"), 60, 8, 50, 10, kStyleNone},
    {kIdcKeepRoutes, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "航線"), 115, 8, 50, 10, kStyleNone},
    {kIdcKeepTracks, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "航跡"), 170, 8, 50, 10, kStyleNone},
    {kIdcCropOn, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "只留範圍內 (南,西,北,東)"), 7, 26, 138, 10, kStyleNone},
    {kIdcCrop, K::Edit, "", 150, 24, 113, 14, kStyleNone},
    {kIdcPrivacyOn, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "隱私圓 (緯,經,公尺; 以分號分隔)"), 7, 44, 138, 10, kStyleNone},
    {kIdcPrivacy, K::Edit, "", 150, 42, 113, 14, kStyleNone},
    {kIdcTimeShiftOn, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "時間位移 (±秒 或 ±時:分[:秒])"), 7, 62, 138, 10, kStyleNone},
    {kIdcTimeShift, K::Edit, "", 150, 60, 113, 14, kStyleNone},
    {kIdcSplitOn, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "分割航跡"), 7, 80, 70, 10, kStyleNone},
    {kIdcSplitRule, K::DropDownList, "", 80, 78, 65, 40, kStyleNone},
    {kIdcStatic, K::Label, QT_TRANSLATE_NOOP("Dialog", "間隔分鐘:"), 150, 80, 50, 8, kStyleNone},
    {kIdcSplitMinutes, K::Edit, "", 203, 78, 60, 14, kStyleNone},
    {kIdcReverse, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "反轉航線與航跡"), 7, 98, 200, 10, kStyleNone},
    {kIdcSimplifyOn, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "簡化航跡與航線"), 7, 116, 70, 10, kStyleNone},
    {kIdcSimplifyRule, K::DropDownList, "", 80, 114, 65, 40, kStyleNone},
    {kIdcSimplifyValue, K::Edit, "", 150, 114, 113, 14, kStyleNone},
    {kIdcTracksToRoutesOn, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "航跡轉為航線, 每條最多點數"), 7, 134, 138, 10, kStyleNone},
    {kIdcTracksToRoutes, K::Edit, "", 150, 132, 113, 14, kStyleNone},
    {kIdcRoutesToTracks, K::CheckBox, QT_TRANSLATE_NOOP("Dialog", "航線轉為航跡"), 7, 152, 200, 10, kStyleNone},
    {kIdOk, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "確定"), 157, 172, 50, 14, kStyleDefault},
    {kIdcTransformsCancel, K::PushButton, QT_TRANSLATE_NOOP("Dialog", "取消"), 213, 172, 50, 14, kStyleNone},
};

}  // namespace

const DialogTemplate kAboutBoxTemplate = {kIddAboutBox, QT_TRANSLATE_NOOP("Dialog", "關於 Wayfold"), 8, 170, 62, kDialogNone, kAboutBoxControls};
const DialogTemplate kWayfoldDialogTemplate = {kIddWayfoldDialog, "Wayfold " WAYFOLD_VERSION, 9, 590, 274,
                                               kDialogMaximizeBox | kDialogResizable, kWayfoldDialogControls};
const DialogTemplate kInsideGPSFileTemplate = {kIddInsideGPSFile, QT_TRANSLATE_NOOP("Dialog", "GPS 檔案研究"), 8, 410, 297,
                                               kDialogMaximizeBox | kDialogResizableByMaximize,
                                               kInsideGPSFileControls};
const DialogTemplate kCollectGPSTemplate = {kIddCollectGPS, QT_TRANSLATE_NOOP("Dialog", "GPS 資料蒐集"), 8, 198, 225,
                                            kDialogMaximizeBox | kDialogResizable, kCollectGPSControls};
const DialogTemplate kTransformsTemplate = {kIddTransforms, QT_TRANSLATE_NOOP("Dialog", "資料轉換"), 8, 270, 193, kDialogNone,
                                            kTransformsControls};

// The resources live in a static library, whose initialiser no linker keeps unless
// something calls it.
static void InitProgramResources() { Q_INIT_RESOURCE(wayfold); }

QIcon ProgramIcon() {
    static const bool initialised = (InitProgramResources(), true);
    (void)initialised;
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/wayfold/wayfold-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
