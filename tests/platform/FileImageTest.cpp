#include <gtest/gtest.h>

#include "platform/FileImage.h"
#include "support/TestFiles.h"

namespace {

using platform::FileAccess;
using platform::FileImage;
using platform::ReadResult;

std::vector<uint8_t> Bytes(const FileImage& image) {
    return std::vector<uint8_t>(image.Bytes().begin(), image.Bytes().end());
}

TEST(FileImage, ReadAndMappedImagesHoldTheWholeFile) {
    TempDir dir;
    std::vector<uint8_t> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    WriteFile(dir.File("a.bin"), bytes);
    for (FileAccess access : {FileAccess::Read, FileAccess::Map}) {
        FileImage image;
        ASSERT_EQ(image.Open(dir.File("a.bin"), access), ReadResult::Ok);
        EXPECT_EQ(Bytes(image), bytes);
    }
}

TEST(FileImage, RefusesWhatCannotBeReadWhole) {
    TempDir dir;
    WriteFile(dir.File("empty.bin"), {});
    WriteFile(dir.File("locked.bin"), {1});
    FileLock lock(dir.File("locked.bin"));
    struct Case {
        std::string path;
        ReadResult result;
    } cases[] = {
        {dir.File("missing.bin"), ReadResult::CannotOpen},
        {dir.File("empty.bin"), ReadResult::Empty},
        {dir.File("locked.bin"), ReadResult::CannotOpen},
        {dir.Path(), ReadResult::CannotOpen},
    };
    for (const Case& c : cases) {
        for (FileAccess access : {FileAccess::Read, FileAccess::Map}) {
            FileImage image;
            EXPECT_EQ(image.Open(c.path, access), c.result) << c.path;
            EXPECT_TRUE(image.Bytes().empty()) << c.path;
        }
    }
}

TEST(FileImage, AMappedFileStaysLockedWhileItsImageLives) {
    TempDir dir;
    WriteFile(dir.File("a.bin"), {1, 2});
    {
        FileImage image;
        ASSERT_EQ(image.Open(dir.File("a.bin"), FileAccess::Map), ReadResult::Ok);
        EXPECT_FALSE(platform::CanOpenExclusive(dir.File("a.bin")));
    }
    EXPECT_TRUE(platform::CanOpenExclusive(dir.File("a.bin")));
}

}  // namespace
