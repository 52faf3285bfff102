// The main dialog's transforms and its batch of the selected files: kept apart from
// WayfoldDlg.cpp, which holds the rest of the dialog.
#include <functional>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/gui/Guarded.h"
#include "app/gui/Language.h"
#include "app/gui/QtControls.h"
#include "app/gui/ResourceIds.h"
#include "app/gui/TransformsDlg.h"
#include "app/gui/WayfoldDlg.h"
#include "app/logic/TransformSettings.h"
#include "app/logic/TransformTexts.h"

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("Wayfold", text); }

// Calls back when a watched widget is enabled or disabled: the batch button is enabled
// and disabled in many places, and the selected files' batch follows it.
class EnabledWatcher : public QObject {
public:
    EnabledWatcher(QObject* parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) changed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

}  // namespace

void CWayfoldDlg::SetUpTransforms() {
    transformSummary_ = Control<QLabel>(kIdcTransformSummary);
    transformSummary_->setWordWrap(true);
    convertSelected_ = Control<QPushButton>(kIdcConvertSelected);
    connect(Control<QPushButton>(kIdcTransforms), &QPushButton::clicked, this, &CWayfoldDlg::OnTransforms);
    connect(convertSelected_, &QPushButton::clicked, this, &CWayfoldDlg::OnConvertSelected);
    connect(fileList_, &QListWidget::itemSelectionChanged, this, &CWayfoldDlg::EnableConvertSelected);
    batchConvert_->installEventFilter(new EnabledWatcher(this, [this] { EnableConvertSelected(); }));
    transforms_ = KeptTransforms(settings_);
    ShowTransformSummary();
    EnableConvertSelected();
}

void CWayfoldDlg::ShowTransformSummary() {
    if (!transformSummary_) return;
    const std::string summary = TransformsSummary(transforms_, LogLanguage(CurrentLanguage()));
    const QString text = summary.empty() ? Tr("資料轉換: 無, 原樣轉檔") : Tr("資料轉換: %1").arg(QString::fromStdString(summary));
    transformSummary_->setText(text);
    transformSummary_->setToolTip(text);
}

void CWayfoldDlg::EnableConvertSelected() {
    if (!convertSelected_ || batchRunning_) return;
    convertSelected_->setEnabled(batchConvert_->isEnabled() && !fileList_->selectedItems().isEmpty());
}

void CWayfoldDlg::OnTransforms() {
    if (batchRunning_) return;
    RunGuarded(this, [this] {
        CTransformsDlg dialog(settings_, this);
        if (dialog.exec() != QDialog::Accepted) return;
        transforms_ = dialog.Options();
        ShowTransformSummary();
    });
}

void CWayfoldDlg::OnConvertSelected() {
    if (batchRunning_ || !batchConvert_->isEnabled() || fileList_->selectedItems().isEmpty()) return;
    selectedOnly_ = true;
    OnBatchConvert();
    selectedOnly_ = false;
}

std::vector<std::string> CWayfoldDlg::BatchFileNames() const {
    // The names as the list keeps their bytes, in the list's order.
    const std::vector<std::string> lines = ListLines(fileList_);
    if (!selectedOnly_) return lines;
    std::vector<std::string> names;
    for (size_t row = 0; row < lines.size(); ++row) {
        if (fileList_->item(static_cast<int>(row))->isSelected()) names.push_back(lines[row]);
    }
    return names;
}
