#pragma once
// Test helpers of the JSON kinds: a field written alone, a text read into a value.
#include <functional>
#include <string>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"

namespace json_test
{
inline std::string Output(const JSONWrite& writer, int pretty = 0)
{
    core::string text;
    writer.OutputToString(text, pretty);
    return std::string(text.c_str(), text.size());
}

// The text of a writer that ran fill.
inline std::string Written(const std::function<void(JSONWrite&)>& fill, int32_t flags = 0, int pretty = 0)
{
    JSONWrite writer(flags);
    fill(writer);
    return Output(writer, pretty);
}

// The text of {name: value}.
template<typename T>
std::string WriteField(T value, const char* name = "v", int32_t metaFlags = 0, int32_t flags = 0)
{
    return Written([&](JSONWrite& writer) { writer.Transfer(value, name, metaFlags); }, flags);
}

// value after reading member name of the text; found tells whether the member was read.
template<typename T>
T ReadField(const std::string& text, T value, const char* name = "v", int32_t metaFlags = 0, bool* found = nullptr)
{
    JSONRead reader(text.c_str(), 0);
    reader.Transfer(value, name, metaFlags);
    if (found != nullptr)
        *found = reader.LastMemberFound();
    return value;
}
}
