// The preference store's save cycle: 1,000 strings set through PlayerPrefs, written with Sync and
// read back cold by a fresh store, against libplist alone building, writing (the same temporary
// file, flush and rename) and reading the same dictionary. One run each: the cycle is disk-bound.
// Then the load and the write of a large preference file, at two sizes to show they grow linearly.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include "Platform/Foundation/Foundation.h"
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kValues = 1000;
std::string s_Root;

std::string Key(int i)
{
    return "book." + std::to_string(i) + ".title";
}

std::string Value(int i)
{
    return "A picture book about the number " + std::to_string(i);
}

void PlayerPrefsSaveCycle(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kValues; ++i)
            PlayerPrefs::SetString(core::string(Key(i).c_str()), core::string(Value(i).c_str()));
        PlayerPrefs::Sync();
        UserDefaults::ResetStandard();
        benchmark::DoNotOptimize(PlayerPrefs::GetString("book.999.title"));
    }
}
BENCHMARK(PlayerPrefsSaveCycle)->Iterations(1)->Unit(benchmark::kMillisecond);

void LibplistSaveCycle(benchmark::State& state)
{
    const std::string path = s_Root + "/libplist.plist";
    for (auto _ : state)
    {
        plist_t dictionary = plist_new_dict();
        for (int i = 0; i < kValues; ++i)
            plist_dict_set_item(dictionary, Key(i).c_str(), plist_new_string(Value(i).c_str()));
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(dictionary, &xml, &length);
        const std::string temporary = path + ".tmp";
        const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool written = file >= 0 && write(file, xml, length) == ssize_t(length) && fsync(file) == 0;
        if (file >= 0)
            close(file);
        if (!written || rename(temporary.c_str(), path.c_str()) != 0)
            state.SkipWithError("writing failed");
        plist_to_xml_free(xml);
        plist_free(dictionary);

        std::string bytes;
        ReadFileBytes(path.c_str(), bytes);
        plist_t read = nullptr;
        plist_from_memory(bytes.data(), uint32_t(bytes.size()), &read);
        benchmark::DoNotOptimize(plist_dict_get_item(read, "book.999.title"));
        plist_free(read);
    }
}
BENCHMARK(LibplistSaveCycle)->Iterations(1)->Unit(benchmark::kMillisecond);

// A fresh store loading a preference file of n integer keys in the layout the store writes
// (about 40 bytes a key): linear in n.
void PreferenceFileLoad(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const std::string path = s_Root + "/load.plist";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
    for (int64_t i = 0; i < count; ++i)
        text += "\t<key>book." + std::to_string(i) + ".page</key>\n\t<integer>" + std::to_string(i % 100) + "</integer>\n";
    text += "</dict>\n</plist>\n";
    if (!WriteFileBytesAtomic(path.c_str(), text.data(), text.size()))
        state.SkipWithError("writing failed");
    for (auto _ : state)
    {
        UserDefaults defaults(path, {});
        PlistValue value;
        if (!defaults.GetValue("book.0.page", value))
            state.SkipWithError("the file did not load");
    }
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(PreferenceFileLoad)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The store writing a preference file of n integer keys (as at quit, after a change): linear in
// n, per key the same at 10^6 keys as at 10^5.
void PreferenceFileWrite(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const std::string path = s_Root + "/write.plist";
    PlistValue dictionary = PlistValue::Dictionary();
    for (int64_t i = 0; i < count; ++i)
        dictionary.Set("book." + std::to_string(i) + ".page", PlistValue::Integer(i % 100));
    for (auto _ : state)
        if (!PlistWriteFileAtomic(path.c_str(), dictionary))
            state.SkipWithError("writing failed");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(PreferenceFileWrite)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void SetUp()
{
    char pattern[] = "/tmp/prefsbenchXXXXXX";
    s_Root = mkdtemp(pattern);
    const std::string bundle = s_Root + "/Bench.app";
    mkdir(bundle.c_str(), 0755);
    FILE* info = std::fopen((bundle + "/Info.plist").c_str(), "w");
    std::fputs("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.bench</string></dict></plist>",
               info);
    std::fclose(info);
    setenv("HOME", (s_Root + "/home").c_str(), 1);
    Bundle::SetMainPath(bundle.c_str());
    UserDefaults::ResetStandard();
}
}

int main(int argc, char** argv)
{
    const int result = RunBenchmarks(argc, argv, &SetUp);
    std::system(("rm -rf '" + s_Root + "'").c_str());
    return result;
}
