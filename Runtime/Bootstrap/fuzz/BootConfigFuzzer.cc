// Fuzz target of the boot configuration: the input up to its first NUL is the file text, the
// NUL-separated rest the command line. The store must answer every key and value exactly as a
// plain list of keys (compared ignoring ASCII case) built by the same rules does, and the value
// parsers must read any value.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const size_t kMaxArguments = 256;

struct ModelKey
{
    std::string name;
    std::vector<std::string> values;
};

// The reference: keys in order of appearance, found by a linear search.
struct Model
{
    std::vector<ModelKey> keys;

    ModelKey* Find(const std::string& name)
    {
        for (ModelKey& key : keys)
            if (key.name.size() == name.size() && StrNICmp(key.name.c_str(), name.c_str(), name.size()) == 0)
                return &key;
        return nullptr;
    }
    ModelKey& FindOrAppend(const std::string& name)
    {
        if (ModelKey* key = Find(name))
            return *key;
        keys.push_back(ModelKey{name, {}});
        return keys.back();
    }
};

std::string Strip(const std::string& text, bool front, bool back)
{
    size_t begin = 0;
    size_t end = text.size();
    while (front && begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (back && end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

// Line by line: "key=value" or a bare "key", blanks around keys and values dropped, blank lines
// skipped.
void ModelText(Model& model, const std::string& text)
{
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find_first_of("\n\v\f\r", start), text.size());
        const std::string line = Strip(text.substr(start, end - start), true, false);
        start = end + 1;
        if (line.empty())
            continue;
        const size_t equals = line.find('=');
        ModelKey& key = model.FindOrAppend(Strip(line.substr(0, equals), false, true));
        if (equals != std::string::npos)
            key.values.push_back(Strip(line.substr(equals + 1), true, true));
    }
}

// "-name" (not "-" alone, not "-<digit>") starts a key afresh; other arguments are its values.
void ModelCommandLine(Model& model, const std::vector<const char*>& arguments)
{
    std::string current;
    for (const char* argument : arguments)
    {
        if (argument[0] == '-' && argument[1] != 0 && !(argument[1] >= '0' && argument[1] <= '9'))
        {
            current = argument + 1;
            model.FindOrAppend(current).values.clear();
        }
        else
            model.FindOrAppend(current).values.push_back(argument);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    // The text and every argument in buffers of their exact size.
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t textLength = strnlen(bytes, size);
    const std::vector<char> text(bytes, bytes + textLength + (textLength < size ? 1 : 0));
    std::vector<std::vector<char>> storage;
    for (size_t i = textLength + 1; i < size && storage.size() < kMaxArguments;)
    {
        const size_t length = strnlen(bytes + i, size - i);
        storage.emplace_back(bytes + i, bytes + i + length);
        storage.back().push_back(0);
        i += length + 1;
    }
    std::vector<char> terminatedText(text);
    if (terminatedText.empty() || terminatedText.back() != 0)
        terminatedText.push_back(0);
    std::vector<const char*> arguments;
    for (const std::vector<char>& argument : storage)
        arguments.push_back(argument.data());

    BootConfigData config;
    config.InitFromText(arguments.data(), static_cast<int>(arguments.size()), terminatedText.data());
    Model model;
    ModelText(model, std::string(terminatedText.data()));
    ModelCommandLine(model, arguments);

    for (const ModelKey& key : model.keys)
    {
        VZ_FUZZ_CHECK(config.HasKey(key.name.c_str()));
        for (size_t i = 0; i < key.values.size(); ++i)
        {
            const char* value = config.GetValue(key.name.c_str(), i);
            VZ_FUZZ_CHECK(value != nullptr && key.values[i] == value);
            BootConfig::ParseValue(value, false);
            BootConfig::ParseValue(value, uint32_t(7));
            BootConfig::ParseValue(value, int32_t(-7));
        }
        VZ_FUZZ_CHECK(config.GetValue(key.name.c_str(), key.values.size()) == nullptr);
    }
    // Every argument also serves as a name that may or may not be a key.
    for (const char* argument : arguments)
        VZ_FUZZ_CHECK(config.HasKey(argument) == (model.Find(argument) != nullptr));
    return 0;
}
