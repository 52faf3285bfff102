#include "app/gui/CollectGPSDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include "app/gui/DialogTemplates.h"
#include "app/gui/FileDialogs.h"
#include "app/gui/QtControls.h"
#include "app/gui/ResourceIds.h"
#include "app/logic/BatchConvert.h"
#include "app/logic/WaypointCollection.h"

CCollectGPSDlg::CCollectGPSDlg(const QListWidget* fileList, std::string sourceFolder, const CGPSFileManager& manager,
                               QWidget* parent)
    : CTemplateDialog(kCollectGPSTemplate, parent),
      fileList_(fileList),
      sourceFolder_(std::move(sourceFolder)),
      manager_(manager) {
    keyword_ = Control<QLineEdit>(kIdcKeyword);
    counter_ = Control<QLabel>(kIdcCollectCount);
    matches_ = Control<QListWidget>(kIdcMatchList);
    connect(Control<QPushButton>(kIdcCollectRun), &QPushButton::clicked, this, &CCollectGPSDlg::OnCollect);
    connect(Control<QPushButton>(kIdcSaveCollection), &QPushButton::clicked, this, &CCollectGPSDlg::OnSave);
}

CCollectGPSDlg::~CCollectGPSDlg() = default;

void CCollectGPSDlg::ShowCounter(int32_t found, int32_t failed) {
    counter_->setText(QString::fromStdString(CollectionCounterText(found, failed)));
}

void CCollectGPSDlg::OnCollect() {
    matches_->clear();
    std::string keyword = keyword_->text().toStdString();
    collected_.reset();

    std::vector<CollectionSource> sources;
    if (fileList_) {
        for (const std::string& name : ListLines(fileList_)) sources.push_back({sourceFolder_ + name, name});
    }
    if (sources.empty()) {
        // Even a run over no files starts a fresh target, as every run does.
        collected_ = manager_.CreateCollectTarget();
        ShowCounter(0, 0);
        return;
    }
    CollectionResult result = CollectWaypoints(manager_, sources, keyword, [this](int32_t found, int32_t failed) {
        ShowCounter(found, failed);
    });
    collected_ = std::move(result.collected);
    SetListLines(matches_, std::move(result.matchLines));
    ShowCounter(result.found, result.failed);
}

void CCollectGPSDlg::ShowSaveFailure(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromStdString(text), QMessageBox::Ok, this);
    box.exec();
}

void CCollectGPSDlg::OnSave() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::SaveFile;
    request.parent = this;
    request.filter = manager_.GetSaveFilter();
    request.defaultSuffix = "mps";
    request.confirmOverwrite = true;
    std::vector<std::string> paths = RunFileDialog(request);
    if (paths.empty() || paths.front().empty()) return;
    if (collected_) {
        // The dialog asked before it returned an existing file, so the person chose
        // to replace it; the new file takes its name in one step.
        platform::SaveError error = collected_->SaveFile(paths.front(), platform::ReplacePolicy::Replace);
        if (error.step != platform::SaveStep::None) {
            // Nothing was written: say so and keep the collected waypoints, so that
            // another place can be chosen.
            ShowSaveFailure(kReasonCannotWrite + paths.front() + SaveStepText(error));
            return;
        }
        collected_.reset();
    }
    accept();
}
