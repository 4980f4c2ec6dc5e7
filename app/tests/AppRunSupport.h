#pragma once
// Helpers of the tests that run the player on fixture content of their own: a bundle built from a
// copy of Content/ with a fixture's settings and scenes (VZ_PLAYER_FIXTURES names the folder of
// fixtures, VZ_CONTENT_FOLDER the content), the run, and the lines its test behaviours print:
// checks ("app-check NAME ok" or "app-check NAME failed: WHY"), notes and recording rows.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include "Classes/PlayerTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "VzTestPaths.h"

// What the fixture's settings file takes from Content/Settings.json: its player settings (the
// fixture lists none of its own) and its resources (added to the fixture's own).
struct ShippedSettings
{
    bool playerSettings = false;
    bool resources = false;
};

// The fixture's settings file given the shipped parts asked for; false when either file cannot be
// read or written, or a part is not there.
inline bool TakeShippedSettings(const std::string& settingsPath, ShippedSettings parts)
{
    const auto read = [](const std::string& file, rapidjson::Document& document) {
        std::ifstream in(file);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        return !document.Parse(text.c_str()).HasParseError() && document.IsObject() && document.HasMember("objects") && document["objects"].IsArray();
    };
    rapidjson::Document shipped, fixture;
    if (!read(VZ_CONTENT_FOLDER "/Settings.json", shipped) || !read(settingsPath, fixture))
        return false;
    auto& allocator = fixture.GetAllocator();
    if (parts.playerSettings)
    {
        const auto& objects = shipped["objects"].GetArray();
        const auto found = std::find_if(objects.begin(), objects.end(), [](const rapidjson::Value& object) {
            return object.IsObject() && object.HasMember("class") && std::string(object["class"].GetString()) == "PlayerSettings";
        });
        if (found == objects.end())
            return false;
        fixture["objects"].PushBack(rapidjson::Value(*found, allocator), allocator);
    }
    if (parts.resources)
    {
        if (!shipped.HasMember("resources") || !shipped["resources"].IsArray())
            return false;
        if (!fixture.HasMember("resources"))
            fixture.AddMember("resources", rapidjson::Value(rapidjson::kArrayType), allocator);
        for (const auto& entry : shipped["resources"].GetArray())
            fixture["resources"].PushBack(rapidjson::Value(entry, allocator), allocator);
    }
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    fixture.Accept(writer);
    std::ofstream out(settingsPath, std::ios::trunc);
    out << text.GetString();
    return bool(out.flush());
}

// A bundle whose data the data builder made from Content/ with a fixture's settings and scenes;
// `prepare`, when given, is a shell command run in the content folder before the build; the
// fixture's settings take the parts of the app's own settings that `shipped` asks for.
struct AppFixtureBundle : TemporaryBundle
{
    explicit AppFixtureBundle(const char* fixture, const std::string& prepare = "", ShippedSettings shipped = {})
    {
        const std::string content = path.string() + "/Content";
        const std::string copy = "cp -r '" VZ_CONTENT_FOLDER "' '" + content + "' && rm -rf '" + content +
                                 "/Scenes' && cp -r '" VZ_PLAYER_FIXTURES "/" + fixture + "/.' '" + content +
                                 "/' && cp '" VZ_CONTENT_FOLDER "/Info.plist' '" + path.string() + "/'" +
                                 (prepare.empty() ? "" : " && (cd '" + content + "' && " + prepare + ")");
        const std::string build =
            "'" VZ_DATA_BUILDER_PROGRAM "' --content '" + content + "' --output '" + data() + "' --assemblies '" VZ_MANAGED_DIR "' > /dev/null 2>&1";
        built = std::system(copy.c_str()) == 0 &&
                ((!shipped.playerSettings && !shipped.resources) || TakeShippedSettings(content + "/Settings.json", shipped)) &&
                std::system(build.c_str()) == 0;
    }
    bool built = false;
};

// Which frames a run draws: only those something takes (a dump, a screenshot line, a capture: the
// pictures the checks read are drawn as in any run, and a read of an undrawn frame is logged and
// makes every later frame drawn), or every frame (a run whose real-time waits, such as downloads,
// must span as many frames as when every frame is drawn).
enum class AppFrames
{
    kTakenOnly,
    kEvery,
};

// The player's options for the bundle: the virtual clock, a home of its own, the host script, the
// frames drawn and any further host options.
inline std::string AppArguments(const AppFixtureBundle& bundle, const std::string& script, int frames, const std::string& options = "",
                                AppFrames drawn = AppFrames::kTakenOnly)
{
    const std::string scriptFile = bundle.Write("script.txt", script);
    return std::string("--host-clock=virtual") + (drawn == AppFrames::kTakenOnly ? " --host-draw-taken-only" : "") +
           " --host-frames=" + std::to_string(frames) + " --host-bundle='" + bundle.path.string() + "' --host-home='" + bundle.path.string() +
           "' --host-script='" + scriptFile + "'" + (options.empty() ? "" : " " + options);
}

// The player on the bundle, with the process environment and any further host options.
inline TestProcessRun RunApp(const AppFixtureBundle& bundle, const std::string& script, int frames = 600, const std::string& environment = "",
                             const std::string& options = "", AppFrames drawn = AppFrames::kTakenOnly)
{
    return RunPlayerProcess(AppArguments(bundle, script, frames, options, drawn), environment);
}

// What each check printed: "ok" or its failure.
inline std::map<std::string, std::string> Checks(const std::string& output)
{
    std::map<std::string, std::string> checks;
    std::istringstream lines(output);
    const std::string prefix = "app-check ";
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const size_t name = line.find(' ', prefix.size());
        const std::string result = line.substr(name + 1);
        checks[line.substr(prefix.size(), name - prefix.size())] = result == "ok" ? "ok" : result;
    }
    return checks;
}

inline void ExpectPassed(const std::map<std::string, std::string>& checks, const std::vector<std::string>& names, const std::string& output)
{
    for (const std::string& name : names)
    {
        const auto found = checks.find(name);
        EXPECT_TRUE(found != checks.end() && found->second == "ok") << name << ": " << (found != checks.end() ? found->second : "not run") << "\n"
                                                                    << output;
    }
}

// The calls the recording rows printed for one object ("KIND OBJECT WHAT" lines), in order.
inline std::vector<std::string> Rows(const std::string& output, const std::string& kind, const std::string& object)
{
    std::vector<std::string> rows;
    std::istringstream lines(output);
    const std::string prefix = kind + " " + object + " ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            rows.push_back(line.substr(prefix.size()));
    return rows;
}

inline size_t Occurrences(const std::string& output, const std::string& text)
{
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++count;
    return count;
}

// The word after `label` in the note that starts with `note`.
inline std::string NoteWord(const std::string& output, const std::string& note, const std::string& label)
{
    const size_t at = output.find("app-note " + note);
    const size_t word = at == std::string::npos ? std::string::npos : output.find(" " + label + " ", at);
    if (word == std::string::npos)
        return "?";
    const size_t start = word + label.size() + 2;
    return output.substr(start, output.find_first_of(" \n", start) - start);
}
