// Fuzz target of the typed formatter: the input is the format text, expanded over one argument
// of every formatter kind (numbers taken from the input). The output grows by a bounded amount
// per placeholder, and text without braces comes out unchanged.
#include <algorithm>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/Utilities/FormatString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    FuzzedDataProvider input(data, size);
    const int32_t number = input.ConsumeIntegral<int32_t>();
    const uint64_t wide = input.ConsumeIntegral<uint64_t>();
    const std::vector<char> format = input.ConsumeRemainingBytes<char>();

    const char* cText = "lantern";
    char letters[8] = "keeper";
    const core::string engineText("the long corridor of the lighthouse");
    const core::string_ref view("tower");
    core::string output(kMemTempAlloc);
    FormatStringTo(output,
                   core::string_ref(format.data(), format.size()),
                   number,
                   wide,
                   view,
                   engineText,
                   cText,
                   letters,
                   FormatNamed("count", number),
                   FormatNamed("name", cText));

    // A placeholder writes at most its alignment or its value, and the formatter bounds both the
    // alignment and the precision of numbers (far) below this.
    const size_t braces = std::count(format.begin(), format.end(), '{');
    const size_t widest = 4096 + engineText.size();
    VZ_FUZZ_CHECK(output.size() <= format.size() + braces * widest);
    if (braces == 0 && std::find(format.begin(), format.end(), '}') == format.end())
        VZ_FUZZ_CHECK(core::string_ref(output) == core::string_ref(format.data(), format.size()));
    return 0;
}
