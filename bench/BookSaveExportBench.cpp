// A 12-page book exported and saved in the real player on the real clock, one run: the PDF
// export's wall time against the sum of its fixed waits and the longest frame of the save that
// follows (every page's PNG, Base64 and the book's JSON and file in one step). The player runs the
// books fixture scene with the bench probe in place of the export probe; the probe prints what it
// measured.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include "bench/BenchMain.h"
#include "VzTestPaths.h"

namespace
{
constexpr int kPages = 12;

// The export's fixed waits for `pages` pages on sheets of six: the backup (0.25, 0.1 a page,
// 0.15), each sheet (0.1, 0.2 a picture, 0.25), 0.25 before the PDF, 0.1 a PDF page, 0.15 after
// the hand-off, and 0.1 a page to restore.
double FixedWaits(int pages)
{
    const int sheets = (pages + 5) / 6;
    return 0.25 + 0.1 * pages + 0.15 + sheets * (0.1 + 0.25) + 0.2 * pages + 0.25 + 0.1 * sheets + 0.15 + 0.1 * pages;
}

std::string Run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    return output;
}

// The value of the probe's "app-note bench NAME VALUE" line, or -1.
double Measured(const std::string& output, const std::string& name)
{
    const std::string line = "app-note bench " + name + " ";
    const size_t at = output.find(line);
    return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + line.size());
}

// The books fixture over a copy of the content, its scene running the bench probe, built into a
// bundle in a folder of its own.
std::string BuildBundle()
{
    char name[] = "/tmp/bookbenchXXXXXX";
    if (mkdtemp(name) == nullptr)
        return "";
    const std::string bundle = name, content = bundle + "/Content", scene = content + "/Scenes/Books.json";
    const std::string copy = "mkdir -p '" + bundle + "/Data' && cp -r '" VZ_CONTENT_FOLDER "' '" + content + "' && rm -rf '" + content +
                             "/Scenes' && cp -r '" VZ_APP_FIXTURES "/Books/.' '" + content + "/' && cp '" VZ_CONTENT_FOLDER "/Info.plist' '" +
                             bundle + "/'";
    if (std::system(copy.c_str()) != 0)
        return "";
    std::ifstream in(scene);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string probe = "PictureBookTests.BookExportProbe";
    const size_t at = text.find(probe);
    if (at == std::string::npos)
        return "";
    text.replace(at, probe.size(), "PictureBookTests.BookBenchProbe");
    std::ofstream(scene) << text;
    const std::string build =
        "'" VZ_DATA_BUILDER_PROGRAM "' --content '" + content + "' --output '" + bundle + "/Data' --assemblies '" VZ_MANAGED_DIR "' > /dev/null 2>&1";
    return std::system(build.c_str()) == 0 ? bundle : "";
}

void SaveAndExportTwelvePages(benchmark::State& state)
{
    const std::string bundle = BuildBundle();
    if (bundle.empty())
    {
        state.SkipWithError("the bench bundle could not be built");
        return;
    }
    std::ofstream(bundle + "/script.txt") << "t=25 quit\n";
    for (auto _ : state)
    {
        const std::string output = Run("LIBGL_ALWAYS_SOFTWARE=1 '" VZ_PLAYER_PROGRAM "' --host-frames=100000 --host-bundle='" + bundle +
                                       "' --host-home='" + bundle + "' --host-script='" + bundle + "/script.txt' 2>&1");
        const double longest = Measured(output, "save-longest-frame-ms"), wall = Measured(output, "export-wall-s");
        if (wall < 0.0 || output.find("app-note bench export-handed-off True") == std::string::npos)
        {
            state.SkipWithError("the probe did not report a handed-off export");
            break;
        }
        if (longest < 0.0 || output.find("app-note bench save-written True") == std::string::npos)
        {
            state.SkipWithError("the probe did not report a written save");
            break;
        }
        state.SetIterationTime(wall);
        state.counters["save_longest_frame_ms"] = longest;
        state.counters["export_wall_s"] = wall;
        state.counters["fixed_waits_s"] = FixedWaits(kPages);
        state.counters["export_over_waits_s"] = wall - FixedWaits(kPages);
    }
    std::system(("rm -rf '" + bundle + "'").c_str());
}
BENCHMARK(SaveAndExportTwelvePages)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
