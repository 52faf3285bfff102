#include "FileCalls.h"

#include <new>

#include "platform/FileImage.h"

std::unique_ptr<CGPSFile> LoadFile(const CGPSFile& format, const std::string& path, int& recognised) {
    recognised = 0;
    platform::FileImage image;
    if (image.Open(path, platform::FileAccess::Read) != platform::ReadResult::Ok) return nullptr;
    ParseReport report;
    std::unique_ptr<CGPSFile> file = format.ParseBytes(image.Bytes(), report);
    recognised = report.recognised ? 1 : 0;
    return file;
}

bool SaveNew(const CGPSFile& file, const std::string& path) {
    return file.SaveFile(path, platform::ReplacePolicy::Never).step == platform::SaveStep::None;
}

bool ImportInto(CGPSFile& target, const CGPSFile& source) {
    std::optional<gps::Data> data = ReadModel(source);
    try {
        return data && target.FromModel(*data);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
