// Fuzz target of the JSON reader on text from outside the app: any bytes are parsed without
// recursion under the depth limit, and a parsed text is read into a record of every kind of field
// (numbers, booleans, strings, arrays, a nested record, an engine value type) with the reader's
// coercions. A text the outside parse accepts reads the same through the in-place parse; a
// refused text reports an offset inside it and changes nothing. JsonUtility's read entry takes
// the same texts (object roots only) and reads the same values from them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
struct Inner
{
    int32_t count = 7;
    core::string label = "inner";
    std::vector<float> weights;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(label, "label");
        transfer.Transfer(weights, "weights");
    }
};

struct Record
{
    int32_t number = 1;
    int64_t wide = 2;
    uint8_t small = 3;
    bool flag = true;
    float ratio = 0.25f;
    double exact = 0.5;
    core::string name = "name";
    std::vector<int32_t> values;
    std::vector<core::string> words;
    std::vector<Inner> inners;
    Inner inner;
    Vector3f position = Vector3f(1, 2, 3);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(number, "number");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(small, "small");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(exact, "exact");
        transfer.Transfer(name, "name");
        transfer.Transfer(values, "values");
        transfer.Transfer(words, "words");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(inner, "inner");
        transfer.Transfer(position, "position");
    }
};

// Fields compared bit for bit, so that NaN read from the text compares equal to itself.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Same(const Inner& a, const Inner& b)
{
    if (a.count != b.count || a.label != b.label || a.weights.size() != b.weights.size())
        return false;
    for (size_t i = 0; i < a.weights.size(); ++i)
        if (!SameBits(a.weights[i], b.weights[i]))
            return false;
    return true;
}

bool Same(const Record& a, const Record& b)
{
    if (a.number != b.number || a.wide != b.wide || a.small != b.small || a.flag != b.flag || !SameBits(a.ratio, b.ratio) ||
        std::memcmp(&a.exact, &b.exact, sizeof a.exact) != 0 || a.name != b.name || a.values != b.values || a.words != b.words ||
        a.inners.size() != b.inners.size() || !Same(a.inner, b.inner))
        return false;
    for (size_t i = 0; i < a.inners.size(); ++i)
        if (!Same(a.inners[i], b.inners[i]))
            return false;
    return SameBits(a.position.x, b.position.x) && SameBits(a.position.y, b.position.y) && SameBits(a.position.z, b.position.z);
}

Record ReadRecord(JSONRead& reader)
{
    Record record;
    reader.Transfer(record, "record");
    // The root itself is read as a record too.
    record.Transfer(reader);
    return record;
}

// JsonUtility's read of a writable copy: refused with a parse error exactly when the outside
// parse refuses, refused for a root that is no object, else read as the outside parse read.
void CheckUtilityRead(const char* text, size_t length, const JSONRead& outside, const Record* fromOutside)
{
    std::vector<char> writable(text, text + length + 1);
    core::string error;
    JSONRead* reader = JSONUtility::CreateJSONRead(writable.data(), error, 0);
    if (outside.HasParseError())
        VZ_FUZZ_CHECK(reader == nullptr && error.find("JSON parse error: ") == 0);
    else if (!outside.GetDocument().IsObject())
        VZ_FUZZ_CHECK(reader == nullptr && error == "JSON must represent an object type.");
    else
    {
        VZ_FUZZ_CHECK(reader != nullptr && error.empty());
        VZ_FUZZ_CHECK(Same(*fromOutside, ReadRecord(*reader)));
    }
    JSONUtility::DestroyJSONRead(reader);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    // The reader takes terminated text: a copy of exactly the input and its terminator.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const size_t length = std::strlen(text.data());

    JSONRead outside(text.data(), 0, kJSONParseOutsideText);
    if (outside.HasParseError())
    {
        VZ_FUZZ_CHECK(outside.GetParseErrorOffset() <= length);
        VZ_FUZZ_CHECK(outside.GetParseErrorMessage() != nullptr);
        VZ_FUZZ_CHECK(outside.GetDocument().IsNull());
        Record untouched = ReadRecord(outside);
        VZ_FUZZ_CHECK(Same(untouched, Record()));
        CheckUtilityRead(text.data(), length, outside, nullptr);
        return 0;
    }
    const Record fromOutside = ReadRecord(outside);
    CheckUtilityRead(text.data(), length, outside, &fromOutside);

    // The text parsed, so it nests no deeper than the limit: the recursive in-place parse of a
    // writable copy takes it too and reads the same values.
    std::vector<char> writable(text.begin(), text.begin() + length + 1);
    JSONRead inPlace(writable.data(), 0, kJSONParseInPlace);
    VZ_FUZZ_CHECK(!inPlace.HasParseError());
    VZ_FUZZ_CHECK(Same(fromOutside, ReadRecord(inPlace)));
    return 0;
}
