#include "app/gui/TransformsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/gui/ResourceIds.h"
#include "app/gui/DialogTemplates.h"

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("Wayfold", text); }

// The entries of the two rule lists, in the order of their indexes.
constexpr const char* kSplitRules[] = {QT_TRANSLATE_NOOP("Wayfold", "依日期"), QT_TRANSLATE_NOOP("Wayfold", "依時間間隔")};
constexpr const char* kSimplifyRules[] = {QT_TRANSLATE_NOOP("Wayfold", "最多點數"), QT_TRANSLATE_NOOP("Wayfold", "誤差公尺")};

constexpr char kGapPrefix[] = "gap=";

QString Text(const std::string& text) { return QString::fromStdString(text); }
std::string Text(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

}  // namespace

CTransformsDlg::CTransformsDlg(ISettingsStore& settings, QWidget* parent)
    : CTemplateDialog(kTransformsTemplate, parent), settings_(settings) {
    auto* split = Control<QComboBox>(kIdcSplitRule);
    for (const char* rule : kSplitRules) split->addItem(Tr(rule));
    auto* simplify = Control<QComboBox>(kIdcSimplifyRule);
    for (const char* rule : kSimplifyRules) simplify->addItem(Tr(rule));
    connect(Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &CTransformsDlg::OnOk);
    connect(Control<QPushButton>(kIdcTransformsCancel), &QPushButton::clicked, this, &QDialog::reject);
    for (int id : {kIdcCropOn, kIdcPrivacyOn, kIdcTimeShiftOn, kIdcSplitOn, kIdcSimplifyOn, kIdcTracksToRoutesOn}) {
        connect(Control<QCheckBox>(id), &QCheckBox::toggled, this, &CTransformsDlg::EnableValues);
    }
    connect(split, &QComboBox::currentIndexChanged, this, &CTransformsDlg::EnableValues);
    kept_ = LoadTransformFields(settings_);
    ShowFields(kept_);
    // What the settings hold is what a batch applies until the dialog is accepted.
    options_ = KeptTransforms(settings_);
}

void CTransformsDlg::ShowFields(const TransformFields& fields) {
    auto field = [&fields](const char* name) {
        const auto found = fields.find(name);
        return found == fields.end() ? TransformField{} : found->second;
    };
    const TransformField only = field("only");
    const std::string kinds = only.on ? "," + only.value + "," : ",waypoints,routes,tracks,";
    auto keeps = [&kinds](const char* one) { return kinds.find(std::string(",") + one) != std::string::npos; };
    Control<QCheckBox>(kIdcKeepWaypoints)->setChecked(keeps("waypoint"));
    Control<QCheckBox>(kIdcKeepRoutes)->setChecked(keeps("route"));
    Control<QCheckBox>(kIdcKeepTracks)->setChecked(keeps("track"));

    const std::pair<const char*, std::pair<int, int>> plain[] = {
        {"crop", {kIdcCropOn, kIdcCrop}},
        {"privacy", {kIdcPrivacyOn, kIdcPrivacy}},
        {"time-shift", {kIdcTimeShiftOn, kIdcTimeShift}},
        {"tracks-to-routes", {kIdcTracksToRoutesOn, kIdcTracksToRoutes}},
    };
    for (const auto& [name, ids] : plain) {
        Control<QCheckBox>(ids.first)->setChecked(field(name).on);
        Control<QLineEdit>(ids.second)->setText(Text(field(name).value));
    }
    if (Control<QLineEdit>(kIdcTracksToRoutes)->text().isEmpty()) Control<QLineEdit>(kIdcTracksToRoutes)->setText("50");

    const TransformField split = field("split-tracks");
    const bool gap = split.value.rfind(kGapPrefix, 0) == 0;
    Control<QCheckBox>(kIdcSplitOn)->setChecked(split.on);
    Control<QComboBox>(kIdcSplitRule)->setCurrentIndex(gap ? 1 : 0);
    Control<QLineEdit>(kIdcSplitMinutes)->setText(gap ? Text(split.value.substr(sizeof kGapPrefix - 1)) : QString());

    Control<QCheckBox>(kIdcReverse)->setChecked(field("reverse").on);
    Control<QCheckBox>(kIdcRoutesToTracks)->setChecked(field("routes-to-tracks").on);

    // A count or a distance: the one that is on, else the count.
    const bool byError = field("simplify-error").on && !field("simplify").on;
    Control<QCheckBox>(kIdcSimplifyOn)->setChecked(field("simplify").on || byError);
    Control<QComboBox>(kIdcSimplifyRule)->setCurrentIndex(byError ? 1 : 0);
    Control<QLineEdit>(kIdcSimplifyValue)->setText(Text(field(byError ? "simplify-error" : "simplify").value));
    EnableValues();
}

void CTransformsDlg::EnableValues() {
    const std::pair<int, int> pairs[] = {{kIdcCropOn, kIdcCrop},
                                         {kIdcPrivacyOn, kIdcPrivacy},
                                         {kIdcTimeShiftOn, kIdcTimeShift},
                                         {kIdcSplitOn, kIdcSplitRule},
                                         {kIdcSimplifyOn, kIdcSimplifyRule},
                                         {kIdcSimplifyOn, kIdcSimplifyValue},
                                         {kIdcTracksToRoutesOn, kIdcTracksToRoutes}};
    for (const auto& [box, value] : pairs) {
        findChild<QWidget*>(ControlName(value))->setEnabled(Control<QCheckBox>(box)->isChecked());
    }
    Control<QLineEdit>(kIdcSplitMinutes)->setEnabled(Control<QCheckBox>(kIdcSplitOn)->isChecked() &&
                                                     Control<QComboBox>(kIdcSplitRule)->currentIndex() == 1);
}

TransformFields CTransformsDlg::Fields() const {
    TransformFields fields = kept_;
    std::string kinds;
    const std::pair<int, const char*> kindBoxes[] = {
        {kIdcKeepWaypoints, "waypoints"}, {kIdcKeepRoutes, "routes"}, {kIdcKeepTracks, "tracks"}};
    bool all = true;
    for (const auto& [id, kind] : kindBoxes) {
        if (!Control<QCheckBox>(id)->isChecked()) {
            all = false;
            continue;
        }
        kinds += (kinds.empty() ? "" : ",") + std::string(kind);
    }
    // Keeping nothing is a choice the parser refuses by name, as the CLI does.
    fields["only"] = {!all, kinds};

    const std::pair<const char*, std::pair<int, int>> plain[] = {
        {"crop", {kIdcCropOn, kIdcCrop}},
        {"privacy", {kIdcPrivacyOn, kIdcPrivacy}},
        {"time-shift", {kIdcTimeShiftOn, kIdcTimeShift}},
        {"tracks-to-routes", {kIdcTracksToRoutesOn, kIdcTracksToRoutes}},
    };
    for (const auto& [name, ids] : plain) {
        fields[name] = {Control<QCheckBox>(ids.first)->isChecked(), Text(Control<QLineEdit>(ids.second))};
    }

    const bool gap = Control<QComboBox>(kIdcSplitRule)->currentIndex() == 1;
    fields["split-tracks"] = {Control<QCheckBox>(kIdcSplitOn)->isChecked(),
                              gap ? kGapPrefix + Text(Control<QLineEdit>(kIdcSplitMinutes)) : std::string("day")};
    fields["reverse"] = {Control<QCheckBox>(kIdcReverse)->isChecked(), ""};
    fields["routes-to-tracks"] = {Control<QCheckBox>(kIdcRoutesToTracks)->isChecked(), ""};

    const bool simplify = Control<QCheckBox>(kIdcSimplifyOn)->isChecked();
    const bool byError = Control<QComboBox>(kIdcSimplifyRule)->currentIndex() == 1;
    TransformField& shown = fields[byError ? "simplify-error" : "simplify"];
    shown = {simplify, Text(Control<QLineEdit>(kIdcSimplifyValue))};
    fields[byError ? "simplify" : "simplify-error"].on = false;
    return fields;
}

QWidget* CTransformsDlg::FieldControl(const std::string& name) const {
    const std::pair<const char*, int> controls[] = {
        {"only", kIdcKeepWaypoints},  {"crop", kIdcCrop},           {"privacy", kIdcPrivacy},
        {"time-shift", kIdcTimeShift}, {"split-tracks", kIdcSplitMinutes}, {"simplify", kIdcSimplifyValue},
        {"simplify-error", kIdcSimplifyValue}, {"tracks-to-routes", kIdcTracksToRoutes}};
    for (const auto& [field, id] : controls) {
        if (name == field) return findChild<QWidget*>(ControlName(id));
    }
    return nullptr;
}

QString CTransformsDlg::FieldLabel(const std::string& name) const {
    const std::pair<const char*, int> boxes[] = {
        {"crop", kIdcCropOn},           {"privacy", kIdcPrivacyOn},   {"time-shift", kIdcTimeShiftOn},
        {"split-tracks", kIdcSplitOn},  {"simplify", kIdcSimplifyOn}, {"simplify-error", kIdcSimplifyOn},
        {"tracks-to-routes", kIdcTracksToRoutesOn}};
    for (const auto& [field, id] : boxes) {
        if (name == field) return Control<QCheckBox>(id)->text();
    }
    return Tr("保留");
}

void CTransformsDlg::OnOk() {
    const TransformFields fields = Fields();
    gps::transforms::Options options;
    std::string badField;
    std::string error;
    if (!ReadTransformFields(fields, options, badField, error)) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        Tr("「%1」的值不對:\n%2").arg(FieldLabel(badField), Text(error)), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("refusal"));
        box.exec();
        if (QWidget* control = FieldControl(badField)) control->setFocus();
        return;
    }
    StoreTransformFields(fields, settings_);
    kept_ = fields;
    options_ = options;
    accept();
}

