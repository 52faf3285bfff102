// Writes the seed corpora of the fuzz targets: a small MapSource file converted to
// every format, each as FOLDER/<extension>/generated, and for the conversion target
// as FOLDER/convert/<extension>, prefixed with the registry index byte that target
// reads first.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/LargeMapSource.h"
#include "core/ByteSink.h"
#include "fuzz/FuzzSupport.h"
#include "platform/FileSystem.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const CGPSFileManager& manager = fuzz::Registry();
    bench::LargeMapSourceShape shape;
    shape.wayPoints = 3;
    shape.tracks = 2;
    shape.pointsPerTrack = 4;
    std::unique_ptr<CMPSFile> source = bench::BuildLargeMapSource(shape);
    std::filesystem::create_directories(folder + "convert");
    int written = 0;
    for (int32_t index = 0; index < manager.GetFormatCount(); ++index) {
        const CGPSFile& format = *manager.GetFormat(index);
        std::unique_ptr<CGPSFile> converted;
        const CGPSFile* file = source.get();
        if (format.formatId != source->formatId) {
            converted = format.CreateNew();
            if (!manager.Import(*source, *converted)) continue;
            file = converted.get();
        }
        ByteSink out;
        if (!file->Serialize(out)) continue;
        std::vector<uint8_t> bytes = out.Take();
        std::filesystem::create_directories(folder + format.GetExtension());
        platform::WriteWholeFile(folder + format.GetExtension() + "/generated", bytes);
        bytes.insert(bytes.begin(), static_cast<uint8_t>(index));
        platform::WriteWholeFile(folder + "convert/" + format.GetExtension(), bytes);
        ++written;
    }
    std::printf("%d seeds written\n", written);
    return written > 0 ? 0 : 1;
}
