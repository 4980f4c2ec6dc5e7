#pragma once
// Helpers of the tests that run the built player as a process of its own: the run, temporary
// folders and files, and the frames a run dumps.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include "Platform/EAGL/EAGLTestSupport.h"
#include "Runtime/Testing/TestProcess.h"
#if __has_include("VzTestPaths.h")
#include "VzTestPaths.h"
#endif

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

// Frames a host script takes: the presents from `first` to `last` (inclusive), every `stride`th
// from `first` on.
struct FrameWindow
{
    size_t first, last, stride = 1;
};

// Host-script lines that take the frames of the windows (each once) into the folder, under the
// names a "--host-dump" run gives them ("frame00002.png", ...): with "--host-draw-taken-only" only
// those frames are drawn. The display link's frame N is the run's present N + 1 (two presents come
// before its first frame), so a present below 2 is left out (WindowPresents gives the presents).
inline std::set<size_t> WindowPresents(const std::vector<FrameWindow>& windows)
{
    std::set<size_t> presents;
    for (const FrameWindow& window : windows)
        for (size_t present = std::max<size_t>(window.first, 2); present <= window.last; present += std::max<size_t>(window.stride, 1))
            presents.insert(present);
    return presents;
}

inline std::string FrameShotLines(const std::filesystem::path& folder, const std::vector<FrameWindow>& windows)
{
    std::string lines;
    for (const size_t present : WindowPresents(windows))
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame%05zu.png", present);
        lines += "@" + std::to_string(present - 1) + " screenshot \"" + (folder / name).string() + "\"\n";
    }
    return lines;
}

inline std::string FrameShotLines(const std::filesystem::path& folder, size_t first, size_t last, size_t stride = 1)
{
    return FrameShotLines(folder, {{first, last, stride}});
}

// The present of a dumped or taken frame's name ("frame00042.png" is 42), or -1 for another name.
inline int64_t FrameNumber(const std::string& name)
{
    char* end = nullptr;
    const long long number = name.rfind("frame", 0) == 0 ? std::strtoll(name.c_str() + 5, &end, 10) : -1;
    return end != nullptr && std::string(end) == ".png" ? int64_t(number) : -1;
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

#ifdef VZ_CONTENT_FOLDER
// The shelf's clip (the app's second) as its drawing script draws it, Content/Videos/draw_clips.py
// of the staged content: every frame sampled at every 8th pixel across and down (80 x 45 RGB
// samples a frame). Empty when the script cannot be run.
constexpr uint32_t kClipWidth = 640, kClipHeight = 360, kClipFrames = 125, kClipGrid = 8;
inline const std::vector<std::vector<uint8_t>>& ShelfClipDrawnFrames()
{
    static const std::vector<std::vector<uint8_t>> s_Frames = [] {
        std::vector<std::vector<uint8_t>> drawn;
        FILE* in = popen("/usr/bin/python3 '" VZ_CONTENT_FOLDER "/Videos/draw_clips.py' --frames 1", "r");
        if (in == nullptr)
            return drawn;
        std::vector<uint8_t> rgb(size_t(kClipWidth) * kClipHeight * 3);
        while (drawn.size() < kClipFrames && std::fread(rgb.data(), 1, rgb.size(), in) == rgb.size())
        {
            std::vector<uint8_t> samples;
            for (uint32_t y = kClipGrid / 2; y < kClipHeight; y += kClipGrid)
                for (uint32_t x = kClipGrid / 2; x < kClipWidth; x += kClipGrid)
                {
                    const uint8_t* texel = rgb.data() + (size_t(y) * kClipWidth + x) * 3;
                    samples.insert(samples.end(), texel, texel + 3);
                }
            drawn.push_back(std::move(samples));
        }
        pclose(in);
        return drawn;
    }();
    return s_Frames;
}

// The number of the shelf clip's frame the shelf's video screen shows, or -1 when it shows none:
// the drawn frame nearest to what the screen shows at the sample points (each clip texel is 2 x 2
// of the frame's pixels, averaged), when that frame is near, within a mean difference of 12 a
// channel. The clip's pencil never stands still, so neighbouring frames differ.
inline int32_t ShownClipFrameNumber(const DumpedFrame& frame)
{
    const std::vector<std::vector<uint8_t>>& drawn = ShelfClipDrawnFrames();
    if (frame.width != 2048 || frame.height != 1536 || drawn.empty())
        return -1;
    std::vector<int32_t> shown;
    for (uint32_t y = kClipGrid / 2; y < kClipHeight; y += kClipGrid)
        for (uint32_t x = kClipGrid / 2; x < kClipWidth; x += kClipGrid)
            for (uint32_t c = 0; c < 3; ++c)
            {
                int32_t sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx)
                        sum += frame.pixels[(size_t(kShelfScreenTop + 2 * y + dy) * frame.width + kShelfScreenLeft + 2 * x + dx) * 4 + c];
                shown.push_back(sum / 4);
            }
    int32_t best = -1;
    double bestDifference = 0.0;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        int64_t difference = 0;
        for (size_t k = 0; k < shown.size(); ++k)
            difference += std::abs(shown[k] - int32_t(drawn[i][k]));
        const double mean = double(difference) / double(shown.size());
        if (best < 0 || mean < bestDifference)
        {
            best = int32_t(i);
            bestDifference = mean;
        }
    }
    return bestDifference <= 12.0 ? best : -1;
}
#endif

// The shipped app's preference file in a home folder, holding that two new books have been
// started: the drawing demonstration, which the first two new books show, is not shown again.
// Further entries of the preference list (its "<key>...</key><integer>...</integer>" lines) may
// follow.
inline bool WriteDemonstrationSeenPreferences(const std::filesystem::path& home, const std::string& moreEntries = "")
{
    const std::filesystem::path folder = home / "Library" / "Preferences";
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    FILE* out = failed ? nullptr : std::fopen((folder / "com.vuzad.picturebook.plist").c_str(), "wb");
    if (out == nullptr)
        return false;
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                             "<key>PictureBook.NewBookCount</key><integer>2</integer>\n" +
                             moreEntries + "</dict>\n</plist>\n";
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
// the host options is blue in every pixel; on the small phone, as the picture is one colour at any
// size.
inline void ExpectBlueCameraFrames(const std::string& hostOptions)
{
    const FixtureBundle bundle("BlueCamera");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const TestProcessRun run = RunPlayerProcess(hostOptions + " --host-clock=virtual --host-device=iPhone8,4 --host-frames=200 --host-bundle='" +
                                                bundle.path.string() + "' --host-dump=" + dumps.path.string());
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
