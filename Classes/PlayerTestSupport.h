#pragma once
// Helpers of the tests that run the built player as a process of its own: the run, temporary
// folders and files, and the frames a run dumps.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "Platform/EAGL/EAGLTestSupport.h"
#include "Runtime/Testing/TestProcess.h"

// The player (VZ_PLAYER_PROGRAM) with the arguments, standard error into its output (or, with a
// file's path, into that file); environment is a prefix of "NAME=VALUE" words or "env -u NAME"
// for the command.
inline TestProcessRun RunPlayerProcess(const std::string& arguments, const std::string& environment = "", const std::string& errorFile = "")
{
    const std::string error = errorFile.empty() ? " 2>&1" : " 2>'" + errorFile + "'";
    return RunTestProcess(environment + " '" VZ_PLAYER_PROGRAM "' " + arguments + error);
}

// A folder of its own under /tmp, removed with everything in it afterwards.
struct PlayerTestFolder
{
    std::filesystem::path path;
    PlayerTestFolder()
    {
        char name[] = "/tmp/playertestXXXXXX";
        if (mkdtemp(name) != nullptr)
            path = name;
    }
    ~PlayerTestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    PlayerTestFolder(const PlayerTestFolder&) = delete;
    PlayerTestFolder& operator=(const PlayerTestFolder&) = delete;
    // A file in the folder with the text; its path.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path file = path / name;
        FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr)
            return "";
        const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        return std::fclose(out) == 0 && written ? file.string() : "";
    }
};

// The names of the frames a run dumped into the folder ("frame00000.png", ...), in order.
inline std::vector<std::string> DumpedFrameNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame", 0) == 0 && entry.path().extension() == ".png")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A dumped frame: its size and RGBA8 pixels, top row first (empty when unreadable).
struct DumpedFrame
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<uint8_t> pixels;
    explicit DumpedFrame(const std::filesystem::path& file) { pixels = ReadPNG(file.string(), width, height); }
};

// The shelf's video screen on the tablet's frame, in pixels from the top left.
constexpr uint32_t kShelfScreenLeft = 384, kShelfScreenTop = 408, kShelfScreenWidth = 1280, kShelfScreenHeight = 720;

// The number of the app's clip frame the shelf's video screen shows, or -1 when it shows none: the
// clips (Content/Videos/draw_clips.py) draw it as a code strip over their top 36 of 360 rows,
// eight cells across, the most significant bit first, light for 1 and dark for 0, above their sky.
inline int32_t ShownClipFrameNumber(const DumpedFrame& frame)
{
    if (frame.width != 2048 || frame.height != 1536)
        return -1;
    const auto pixel = [&](uint32_t x, uint32_t y) { return frame.pixels.data() + (size_t(y) * frame.width + x) * 4; };
    // The sky (126, 192, 238) a third of the way down the clip, right of centre.
    const uint8_t* sky = pixel(kShelfScreenLeft + kShelfScreenWidth * 600 / 640, kShelfScreenTop + kShelfScreenHeight * 120 / 360);
    if (std::abs(int(sky[0]) - 126) > 24 || std::abs(int(sky[1]) - 192) > 24 || std::abs(int(sky[2]) - 238) > 24)
        return -1;
    constexpr int32_t kBits = 8;
    const uint32_t row = kShelfScreenTop + kShelfScreenHeight * 18 / 360;
    int32_t number = 0;
    for (int32_t bit = 0; bit < kBits; ++bit)
    {
        const uint8_t* cell = pixel(kShelfScreenLeft + uint32_t(2 * bit + 1) * kShelfScreenWidth / (2 * kBits), row);
        const int light = (int(cell[0]) + int(cell[1]) + int(cell[2])) / 3;
        if (light > 64 && light < 192)
            return -1;
        number = number * 2 + (light >= 192 ? 1 : 0);
    }
    return number;
}

// The shipped app's preference file in a home folder, holding that two new books have been
// started: the drawing demonstration, which the first two new books show, is not shown again.
inline bool WriteDemonstrationSeenPreferences(const std::filesystem::path& home)
{
    const std::filesystem::path folder = home / "Library" / "Preferences";
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    FILE* out = failed ? nullptr : std::fopen((folder / "com.vuzad.picturebook.plist").c_str(), "wb");
    if (out == nullptr)
        return false;
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                             "<key>PictureBook.NewBookCount</key><integer>2</integer>\n</dict>\n</plist>\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

// A folder of its own with the Data folder a player bundle has.
struct TemporaryBundle : PlayerTestFolder
{
    TemporaryBundle() { mkdir(data().c_str(), 0700); }
    std::string data() const { return path.string() + "/Data"; }
};

// A bundle whose data the data builder made from a content folder, with the builder's further
// options (e.g. " --resource-files").
struct ContentBundle : TemporaryBundle
{
    explicit ContentBundle(const std::string& content, const std::string& builderOptions = "")
    {
        const std::string command = "'" VZ_DATA_BUILDER_PROGRAM "' --content '" + content + "' --output '" + data() +
                                    "' --assemblies '" VZ_MANAGED_DIR "'" + builderOptions + " > /dev/null 2>&1";
        built = std::system(command.c_str()) == 0;
    }
    bool built = false;
};

// A bundle made from a fixture content folder of the player tests.
struct FixtureBundle : ContentBundle
{
    explicit FixtureBundle(const char* content, const std::string& builderOptions = "")
        : ContentBundle(VZ_PLAYER_FIXTURES "/" + std::string(content), builderOptions)
    {
    }
};

// The last frame dumped by a run of the "BlueCamera" fixture (one camera clearing to blue) with
// the host options is blue in every pixel.
inline void ExpectBlueCameraFrames(const std::string& hostOptions)
{
    const FixtureBundle bundle("BlueCamera");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const TestProcessRun run = RunPlayerProcess(hostOptions + " --host-clock=virtual --host-frames=200 --host-bundle='" + bundle.path.string() +
                                                "' --host-dump=" + dumps.path.string());
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_FALSE(frames.empty());
    const DumpedFrame last(dumps.path / frames.back());
    ASSERT_FALSE(last.pixels.empty());
    size_t blue = 0;
    for (size_t i = 0; i + 3 < last.pixels.size(); i += 4)
        blue += last.pixels[i] == 0 && last.pixels[i + 1] == 0 && last.pixels[i + 2] == 255 ? 1 : 0;
    EXPECT_EQ(last.pixels.size() / 4, blue) << frames.back();
}
