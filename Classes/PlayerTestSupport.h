#pragma once
// Helpers of the tests that run the built player as a process of its own: the run, temporary
// folders and files, and the frames a run dumps.
#include <png.h>
#include <unistd.h>
#include <algorithm>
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
