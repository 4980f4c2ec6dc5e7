// Start-up parsing with many keys: the boot configuration's text and command-line passes, against
// a std::unordered_map of case-folded names filled from the same entries, and the process command
// line's parse and option lookups. Both stores should grow linearly with the number of keys.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Argv.h"
#include "bench/BenchMain.h"

namespace
{
std::string Numbered(const char* prefix, int number)
{
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

// "keyN=N" lines for the file, and "-KeyN vN" options for every other key.
struct Input
{
    std::string text;
    std::vector<std::string> storage;
    std::vector<const char*> arguments;

    explicit Input(int keys)
    {
        for (int i = 0; i < keys; ++i)
            text += Numbered("key", i) + "=" + std::to_string(i) + "\n";
        for (int i = 0; i < keys; i += 2)
        {
            storage.push_back(Numbered("-Key", i));
            storage.push_back(Numbered("v", i));
        }
        for (const std::string& argument : storage)
            arguments.push_back(argument.c_str());
    }
};

void BootConfigInitFromText(benchmark::State& state)
{
    const Input input(static_cast<int>(state.range(0)));
    BootConfigData config;
    for (auto _ : state)
    {
        config.InitFromText(input.arguments.data(), static_cast<int>(input.arguments.size()), input.text.c_str());
        benchmark::DoNotOptimize(config.GetValue("key0", 0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

std::string Folded(const char* begin, size_t length)
{
    std::string name(begin, length);
    for (char& c : name)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return name;
}

// The peer: the same entries (already split, no trimming rules) into a standard hash map.
void UnorderedMapFromSameEntries(benchmark::State& state)
{
    const Input input(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        std::unordered_map<std::string, std::vector<std::string>> store;
        for (const char* line = input.text.c_str(); *line != 0;)
        {
            const char* equals = line;
            while (*equals != '=')
                ++equals;
            const char* end = equals;
            while (*end != '\n')
                ++end;
            store[Folded(line, size_t(equals - line))].emplace_back(equals + 1, end);
            line = end + 1;
        }
        for (size_t i = 0; i + 1 < input.arguments.size(); i += 2)
        {
            std::vector<std::string>& values = store[Folded(input.arguments[i] + 1, std::strlen(input.arguments[i] + 1))];
            values.clear();
            values.emplace_back(input.arguments[i + 1]);
        }
        benchmark::DoNotOptimize(store.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The process command line: parsed once, then one lookup of an option that is absent.
void CommandLineParseAndLookup(benchmark::State& state)
{
    Input input(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        ParseCommandLine(static_cast<int>(input.arguments.size()), input.arguments.data());
        benchmark::DoNotOptimize(HasCommandLineArgument("debugallocator"));
    }
    ParseCommandLine(0, nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}

BENCHMARK(BootConfigInitFromText)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(UnorderedMapFromSameEntries)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandLineParseAndLookup)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
