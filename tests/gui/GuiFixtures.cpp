#include "GuiFixtures.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include "formats/mps/MPSFile.h"
#include "platform/CodePage.h"
#include "support/FileCalls.h"

void WriteMpsSample(const std::string& path, const std::vector<SampleWayPoint>& wayPoints,
                    const std::vector<SampleTrack>& tracks) {
    CMPSFile file;
    int32_t step = 0;
    for (const SampleWayPoint& sample : wayPoints) {
        auto chunk = NewImportedWayPoint();
        chunk->Name = platform::Utf8ToCp950(sample.name);
        chunk->Latitude = 0x11000000 + step;
        chunk->Longitude = 0x55000000 + step;
        chunk->HeightDefined = sample.height == kUnknownHeight ? 0 : 1;
        chunk->Height = sample.height;
        chunk->Depth = kUnknownHeight;
        chunk->Build();
        file.AppendWayPoint(std::move(chunk));
        step += 4096;
    }
    for (const SampleTrack& sample : tracks) {
        auto chunk = std::make_unique<CMPSChunkTrack>();
        chunk->Name = platform::Utf8ToCp950(sample.name);
        chunk->ShowOnGPS = 1;
        std::vector<CMPSTrackPoint> points(static_cast<size_t>(sample.pointCount));
        for (size_t i = 0; i < points.size(); ++i) {
            points[i].Latitude = 0x11000000 + static_cast<int32_t>(i) * 64;
            points[i].Longitude = 0x55000000 + static_cast<int32_t>(i) * 64;
            points[i].HeightDefined = 1;
            points[i].Height = 100.0 + static_cast<double>(i);
            points[i].TimeDefined = 1;
            points[i].Time = 1300000000u + static_cast<uint32_t>(i) * 10u;
        }
        chunk->Build(points);
        file.AppendTrack(std::move(chunk));
    }
    ASSERT_TRUE(SaveNew(file, path)) << path;
}

int32_t FormatIndex(const CGPSFileManager& manager, const std::string& extension) {
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (manager.GetFormat(i)->GetExtension() == extension) return i;
    }
    return -1;
}

void ConvertSample(const CGPSFileManager& manager, const std::string& sourcePath, const std::string& extension,
                   const std::string& outputPath) {
    std::unique_ptr<CGPSFile> source = manager.OpenFile(sourcePath);
    ASSERT_TRUE(source) << sourcePath;
    int32_t index = FormatIndex(manager, extension);
    ASSERT_GE(index, 0) << extension << " is not registered";
    ASSERT_TRUE(manager.Convert(*source, index, outputPath)) << sourcePath << " to " << extension;
}

ScriptedFileDialogs::ScriptedFileDialogs(std::vector<std::vector<std::string>> answers)
    : answers_(std::move(answers)) {
    previous_ = SetFileDialogFunction([this](const FileDialogRequest& request) {
        requests_.push_back(request);
        size_t next = requests_.size() - 1;
        return next < answers_.size() ? answers_[next] : std::vector<std::string>();
    });
}

ScriptedFileDialogs::~ScriptedFileDialogs() { SetFileDialogFunction(std::move(previous_)); }

ModalAnswer::ModalAnswer(std::function<void(QWidget* modal)> look) : timer_(new QTimer) {
    QPointer<QWidget> before = QApplication::activeModalWidget();
    timer_->setInterval(0);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this, before, look]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before) return;
        timer_->stop();
        seen_ = true;
        QPointer<QWidget> guard = modal;
        if (look) look(modal);
        if (guard && guard->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(guard.data())) dialog->reject();
        }
    });
    timer_->start();
}

ModalAnswer::~ModalAnswer() { delete timer_; }

OpenedUrls::OpenedUrls(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "Open");
}

OpenedUrls::~OpenedUrls() { QDesktopServices::unsetUrlHandler(scheme_); }
