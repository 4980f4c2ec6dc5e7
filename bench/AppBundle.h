// Benchmarks that run the player on the app's own content: a bundle of chosen shipped scenes with
// a bench probe object added to one of them, built by the data builder into a folder of its own,
// and the probe's "app-note bench NAME VALUE" lines read back from the player's output.
// The including target defines VZ_CONTENT_FOLDER, VZ_DATA_BUILDER_PROGRAM and VZ_MANAGED_DIR.
#pragma once
#include <stdlib.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include "VzTestPaths.h"

namespace appbench
{
// The command's standard output.
inline std::string Run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    return output;
}

// The text after "PREFIX NAME " on its line, or "".
inline std::string Reported(const std::string& output, const std::string& prefix, const std::string& name)
{
    const std::string line = prefix + " " + name + " ";
    const size_t at = output.find(line);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find('\n', at);
    return output.substr(at + line.size(), end == std::string::npos ? std::string::npos : end - at - line.size());
}

inline double ReportedValue(const std::string& output, const std::string& prefix, const std::string& name)
{
    const std::string text = Reported(output, prefix, name);
    return text.empty() ? -1.0 : std::atof(text.c_str());
}

// The last characters of a player's output, for a failure message.
inline std::string Tail(const std::string& output)
{
    return output.substr(output.size() > 2000 ? output.size() - 2000 : 0);
}

struct AppBundle
{
    // Shipped scene names ("Menu", "Editor"): the build's scenes, in this order.
    std::vector<std::string> scenes;
    // The scene that gets the probe object, the probe's managed class and its fields' JSON
    // ("\"strokes\": 10"; may be empty).
    std::string probeScene, probeClass, probeFields;
    // The host script written beside the bundle ("script.txt"); may be empty.
    std::string script;
};

// The bundle's folder (under /tmp, named after prefix), or "" when it could not be built. The
// app's own settings and art, the demonstration marked as seen so that the editor opens on a page,
// and the probes' assembly added to the scripts.
inline std::string BuildAppBundle(const std::string& prefix, const AppBundle& spec)
{
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
        return "";
    const std::string bundle = pattern, content = bundle + "/Content";
    std::ofstream(bundle + "/probe.txt")
        << "    {\"id\": \"Probe\", \"class\": \"GameObject\", \"fields\": {\"m_Name\": \"Probe\", \"m_IsActive\": true, \"m_Component\": "
           "[{\"component\": \"Probe/Transform\"}, {\"component\": \"Probe/Probe\"}]}},\n"
           "    {\"id\": \"Probe/Transform\", \"class\": \"Transform\", \"fields\": {\"m_GameObject\": \"Probe\"}},\n"
           "    {\"id\": \"Probe/Probe\", \"class\": \"MonoBehaviour\", \"script\": \""
        << spec.probeClass << "\", \"fields\": {\"m_GameObject\": \"Probe\", \"m_Enabled\": 1" << (spec.probeFields.empty() ? "" : ", ")
        << spec.probeFields << "}},\n";
    std::string scenes, copies;
    for (const std::string& scene : spec.scenes)
    {
        scenes += std::string(scenes.empty() ? "" : ", ") + "\"Scenes/" + scene + ".json\"";
        copies += " && cp '" VZ_CONTENT_FOLDER "/Scenes/" + scene + ".json' '" + content + "/Scenes/'";
    }
    const std::string copy = "mkdir -p '" + bundle + "/Data' '" + bundle + "/Library/Preferences' && cp -r '" VZ_CONTENT_FOLDER "' '" + content +
                             "' && rm -rf '" + content + "/Scenes' && mkdir '" + content + "/Scenes'" + copies + " && sed -i '/\"objects\": \\[/r " +
                             bundle + "/probe.txt' '" + content + "/Scenes/" + spec.probeScene +
                             ".json' && sed -i -e 's#\"scenes\": \\[[^]]*\\]#\"scenes\": [" + scenes +
                             "]#' -e "
                             "'s#\"VuzadApp.dll\"\\]#\"VuzadApp.dll\", \"VuzadAppTests.dll\"]#' '" +
                             content + "/Settings.json' && cp '" VZ_CONTENT_FOLDER "/Info.plist' '" + bundle + "/'";
    if (std::system(copy.c_str()) != 0)
        return "";
    // The new-book count past the demonstration's showings, so that the editor opens on a page.
    std::ofstream(bundle + "/Library/Preferences/com.vuzad.picturebook.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>PictureBook.NewBookCount</key><integer>2</integer>\n</dict>\n</plist>\n";
    std::ofstream(bundle + "/script.txt") << spec.script;
    const std::string build =
        "'" VZ_DATA_BUILDER_PROGRAM "' --content '" + content + "' --output '" + bundle + "/Data' --assemblies '" VZ_MANAGED_DIR "' > /dev/null 2>&1";
    return std::system(build.c_str()) == 0 ? bundle : "";
}

// The player on the bundle (headless, virtual clock, the tablet's profile, the bundle's script,
// software rendering): its standard output and error.
inline std::string RunPlayer(const std::string& bundle)
{
    return Run("LIBGL_ALWAYS_SOFTWARE=1 '" VZ_PLAYER_PROGRAM "' --host-clock=virtual --host-frames=100000 --host-device=iPad7,5 --host-bundle='" +
               bundle + "' --host-home='" + bundle + "' --host-script='" + bundle + "/script.txt' 2>&1");
}
}
