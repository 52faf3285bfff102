// The transforms dialog (template 131): what a batch does to the data on its way, each
// transform on or off with its value. Its choices are kept in the settings; a bad value
// is refused with a message naming the field, as wayfold-cli refuses it.
#pragma once

#include "app/gui/DialogTemplate.h"
#include "app/logic/Settings.h"
#include "app/logic/TransformSettings.h"
#include "core/transforms/Transforms.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CTransformsDlg : public CTemplateDialog {
    Q_OBJECT
public:
    // Shows the transforms settings keeps; the store is not owned.
    CTransformsDlg(ISettingsStore& settings, QWidget* parent);

    // What was chosen, once the dialog was accepted.
    const gps::transforms::Options& Options() const { return options_; }

    // OK: reads every field, refuses a bad one (the dialog stays open, the field has
    // the focus), else keeps the fields and closes.
    void OnOk();

private:
    void ShowFields(const TransformFields& fields);
    TransformFields Fields() const;
    // The control that shows an option's value, for the focus after a refusal.
    QWidget* FieldControl(const std::string& name) const;
    QString FieldLabel(const std::string& name) const;
    void EnableValues();

    ISettingsStore& settings_;
    TransformFields kept_;  // values of options this dialog shows but left off
    gps::transforms::Options options_;
};

