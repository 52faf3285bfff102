// Resource and control ids of the dialogs. The numbers are the program's own and
// stay as they are: each widget's object name is its id, and tests find controls by it.
#pragma once

// Resources.
constexpr int kIddAboutBox = 100;
constexpr int kIdsAboutBox = 101;
constexpr int kIddWayfoldDialog = 102;
constexpr int kIdrMainFrame = 128;
constexpr int kIddInsideGPSFile = 129;
constexpr int kIddCollectGPS = 130;
constexpr int kIddTransforms = 131;

// Command id of the About item; commands are compared with their low four bits cleared.
constexpr int kIdmAboutBox = 16;

// Controls without an id of their own (labels, group boxes).
constexpr int kIdcStatic = -1;
// The about box's button.
constexpr int kIdOk = 1;

// Main dialog (102).
constexpr int kIdcSelectFiles = 1001;
constexpr int kIdcFileList = 1002;
constexpr int kIdcFileCount = 1003;
constexpr int kIdcWayPointList = 1004;
constexpr int kIdcWayPointCount = 1005;
constexpr int kIdcTrackCount = 1006;
constexpr int kIdcRouteCount = 1007;
constexpr int kIdcMapCount = 1008;
constexpr int kIdcInspect = 1009;
constexpr int kIdcBatchConvert = 1010;
constexpr int kIdcTargetFormat = 1011;
constexpr int kIdcTrackList = 1012;
constexpr int kIdcSourceFolder = 1013;
constexpr int kIdcLog = 1014;
constexpr int kIdcCreateNewFolder = 1015;
constexpr int kIdcNewFolderName = 1016;
constexpr int kIdcPickNewest = 1017;
constexpr int kIdcCollect = 1018;
constexpr int kIdcBatchProgress = 1019;
constexpr int kIdcReadWarning = 1020;
constexpr int kIdcMap = 1021;
constexpr int kIdcStopBatch = 1022;
constexpr int kIdcOpenOutputFolder = 1023;
constexpr int kIdcOptions = 1024;
constexpr int kIdcCodePage = 1031;

// Inspection dialog (129).
constexpr int kIdcInspectTree = 1010;

// Collection dialog (130).
constexpr int kIdcMatchList = 1004;
constexpr int kIdcKeyword = 1017;
constexpr int kIdcCollectRun = 1018;
constexpr int kIdcCollectCount = 1019;
constexpr int kIdcSaveCollection = 1020;
constexpr int kIdcCollectProblems = 1021;

// Main dialog (102): the transforms of a batch and the batch of the selected files.
constexpr int kIdcTransformSummary = 1040;
constexpr int kIdcTransforms = 1041;
constexpr int kIdcConvertSelected = 1042;

// Transforms dialog (131).
constexpr int kIdcKeepWaypoints = 1001;
constexpr int kIdcKeepRoutes = 1002;
constexpr int kIdcKeepTracks = 1003;
constexpr int kIdcCropOn = 1004;
constexpr int kIdcCrop = 1005;
constexpr int kIdcPrivacyOn = 1006;
constexpr int kIdcPrivacy = 1007;
constexpr int kIdcTimeShiftOn = 1008;
constexpr int kIdcTimeShift = 1009;
constexpr int kIdcSplitOn = 1010;
constexpr int kIdcSplitRule = 1011;
constexpr int kIdcSplitMinutes = 1012;
constexpr int kIdcReverse = 1013;
constexpr int kIdcSimplifyOn = 1014;
constexpr int kIdcSimplifyRule = 1015;
constexpr int kIdcSimplifyValue = 1016;
constexpr int kIdcTracksToRoutesOn = 1017;
constexpr int kIdcTracksToRoutes = 1018;
constexpr int kIdcRoutesToTracks = 1019;
constexpr int kIdcTransformsCancel = 2;
