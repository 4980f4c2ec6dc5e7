// Fuzz target of the command line: the NUL-separated input is the argument vector. Every option
// given is found, and an option's values are the non-option arguments that directly follow its
// first occurrence.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const size_t kMaxArguments = 256;

// A value is any non-empty argument but "-" followed by a non-digit.
bool IsValue(const char* argument)
{
    return argument[0] != 0 && !(argument[0] == '-' && argument[1] != 0 && !(argument[1] >= '0' && argument[1] <= '9'));
}

void CheckOption(const std::vector<const char*>& arguments, const char* name)
{
    size_t first = 0;
    while (first < arguments.size() && !(arguments[first][0] == '-' && StrICmp(arguments[first] + 1, name) == 0))
        ++first;
    VZ_FUZZ_CHECK(HasCommandLineArgument(name) == (first < arguments.size()));

    std::vector<const char*> expected;
    for (size_t i = first + 1; i < arguments.size() && IsValue(arguments[i]); ++i)
        expected.push_back(arguments[i]);
    const std::vector<core::string> values = GetValuesForCommandLineArgument(name);
    VZ_FUZZ_CHECK(values.size() == expected.size());
    for (size_t i = 0; i < values.size(); ++i)
        VZ_FUZZ_CHECK(values[i] == expected[i]);
    VZ_FUZZ_CHECK(GetFirstValueForCommandLineArgument(name) == (expected.empty() ? "" : expected[0]));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    // Every argument in a buffer of its exact size.
    const char* bytes = reinterpret_cast<const char*>(data);
    std::vector<std::vector<char>> storage;
    for (size_t i = 0; i < size && storage.size() < kMaxArguments;)
    {
        const size_t length = strnlen(bytes + i, size - i);
        storage.emplace_back(bytes + i, bytes + i + length);
        storage.back().push_back(0);
        i += length + 1;
    }
    std::vector<const char*> arguments;
    for (const std::vector<char>& argument : storage)
        arguments.push_back(argument.data());

    ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
    VZ_FUZZ_CHECK(IsBatchMode() == HasCommandLineArgument("batchmode"));
    VZ_FUZZ_CHECK(IsHeadless() == HasCommandLineArgument("headless"));
    for (const char* name : {"batchmode", "stackTraceLogType", "forceFullStacktrace", ""})
        CheckOption(arguments, name);
    for (const char* argument : arguments)
    {
        if (argument[0] == '-')
            CheckOption(arguments, argument + 1);
    }
    // The vector is stored, not copied: it is dropped before its storage goes.
    ParseCommandLine(0, nullptr);
    return 0;
}
