// Writes a seed corpus for the fuzz target: a small MapSource file converted to every
// format, each prefixed with the registry index byte the target reads first.
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/LargeMapSource.h"
#include "core/GPSFileManager.h"
#include "platform/FileSystem.h"
#include "formats/FormatRegistry.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    std::string folder = std::string(argv[1]) + "/";
    CGPSFileManager manager(CreateFormatPrototypes());
    bench::LargeMapSourceShape shape;
    shape.wayPoints = 3;
    shape.tracks = 2;
    shape.pointsPerTrack = 4;
    std::unique_ptr<CMPSFile> source = bench::BuildLargeMapSource(shape);
    std::string scratch = folder + "scratch";
    int written = 0;
    for (int32_t index = 0; index < manager.GetFormatCount(); ++index) {
        bool ok = manager.GetFormat(index)->formatId == source->formatId ? source->Save(scratch) != 0
                                                                          : manager.Convert(*source, index, scratch) != 0;
        std::vector<uint8_t> bytes;
        if (!ok || !ReadWholeFile(scratch, bytes)) continue;
        bytes.insert(bytes.begin(), static_cast<uint8_t>(index));
        platform::WriteWholeFile(folder + "seed-" + manager.GetFormat(index)->GetExtension(), bytes);
        ++written;
    }
    platform::DeleteFile(scratch);
    std::printf("%d seeds written\n", written);
    return written > 0 ? 0 : 1;
}
