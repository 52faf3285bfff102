// The fixture of the main dialog's tests: a dialog over a settings file in a
// temporary folder, files written by the formats' own code, and ways to read and
// drive the controls by id.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "GuiFixtures.h"
#include "app/gui/ResourceIds.h"
#include "app/gui/WayfoldDlg.h"
#include "app/logic/Settings.h"
#include "support/TestFiles.h"
#include "formats/FormatRegistry.h"

using Lines = std::vector<std::string>;

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = dir.Path() + "src/";
        ::mkdir(source.c_str(), 0777);
        settingsPath = dir.File("config/Orlent/Pask/wayfold.INI");
    }

    // A dialog over the settings file as it stands now.
    CWayfoldDlg& OpenDialog() {
        dialog.reset();
        settings = std::make_unique<IniSettingsStore>(settingsPath);
        dialog = std::make_unique<CWayfoldDlg>(*settings);
        return *dialog;
    }

    // The settings as a later start would read them.
    IniSettingsStore StoredSettings() const { return IniSettingsStore(settingsPath); }

    template <class Widget>
    Widget* Control(int id) const {
        Widget* widget = dialog->Control<Widget>(id);
        EXPECT_TRUE(widget) << "control " << id;
        return widget;
    }
    std::string Text(int id) const { return Control<QLabel>(id)->text().toStdString(); }
    Lines ListOf(int id) const {
        Lines lines;
        auto* list = Control<QListWidget>(id);
        for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }
    Lines LogLines() const {
        Lines lines;
        for (const QString& line : Control<QPlainTextEdit>(kIdcLog)->toPlainText().split(QLatin1Char('\n'))) {
            lines.push_back(line.toStdString());
        }
        return lines;
    }
    bool BatchEnabled() const { return Control<QPushButton>(kIdcBatchConvert)->isEnabled(); }

    // Chooses files through button 1001, the open-file dialog answering with paths.
    void Choose(const Lines& paths) {
        ScriptedFileDialogs answers({paths});
        Control<QPushButton>(kIdcSelectFiles)->click();
    }
    void SelectTarget(const std::string& extension) {
        auto* combo = Control<QComboBox>(kIdcTargetFormat);
        int index = combo->findData(FormatIndex(dialog->Manager(), extension));
        ASSERT_GE(index, 0) << extension << " is not offered";
        combo->setCurrentIndex(index);
    }

    std::string Mps(const std::string& name, const std::vector<SampleWayPoint>& wayPoints,
                    const std::vector<SampleTrack>& tracks = {}) {
        std::string path = source + name;
        WriteMpsSample(path, wayPoints, tracks);
        return path;
    }
    // A file of another format, converted from an MPS sample.
    std::string Converted(const std::string& name, const std::string& extension,
                          const std::vector<SampleWayPoint>& wayPoints) {
        std::string mps = dir.File("made-" + name + ".mps");
        WriteMpsSample(mps, wayPoints);
        std::string path = source + name;
        ConvertSample(registry, mps, extension, path);
        return path;
    }

    TempDir dir;
    std::string source;
    std::string settingsPath;
    CGPSFileManager registry{CreateFormatPrototypes()};
    std::unique_ptr<IniSettingsStore> settings;
    std::unique_ptr<CWayfoldDlg> dialog;
};

inline const std::vector<SampleWayPoint> kTwoPoints = {{"A1", 10.0}, {"A2", 20.0}};
