// The JSON transfer kinds against plain RapidJSON DOM code on the same data, in one process: a
// page record of 40 fields and 5000 strokes written to text (JSONWrite and OutputToString against
// building a RapidJSON document and printing it) and read back from text (JSONRead over an
// in-place parse against an in-place parse walked by hand into the same record). The wide-object
// pair reads every member of one object of N members by name: the reader looks each name up in the
// object's name index, the peer walks the members once.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Utilities/Word.h"
#include "bench/BenchMain.h"

namespace
{
// Times writing and reading one fixed record through the engine's JSON transfer classes and
// through hand-written RapidJSON code. kPage is the shared source: the write benchmarks turn it
// into text, while the read benchmarks turn the engine's text back into a record, which SamePage
// compares with kPage. One templated Transfer per record type serves both directions on the
// engine's side, so its names have to agree with those used in BuildDocument and
// ReadWithRapidJSON. The checks run after the timed loops and mark a benchmark as failed when data
// were lost.
constexpr int kFieldsPerKind = 10;
constexpr int kStrokeCount = 5000;

struct Stroke
{
    float x = 0, y = 0, pressure = 0, width = 0;
    int32_t color = 0;
    bool erase = false;

    // The same code writes and reads, depending on the transfer object passed in; a reader assigns
    // to the members through these references.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(pressure, "pressure");
        transfer.Transfer(width, "width");
        transfer.Transfer(color, "color");
        transfer.Transfer(erase, "erase");
    }
};

// Builds the field names once, so that formatting them is not part of a measurement. The first
// index is the kind, in the order text, count, scale, flag: names[2][3] is "scale3". The longest
// names have 6 characters and fit the 16 bytes with their terminator.
struct FieldNames
{
    char names[4][kFieldsPerKind][16];
    FieldNames()
    {
        const char* kinds[4] = {"text", "count", "scale", "flag"};
        for (int kind = 0; kind < 4; ++kind)
            for (int i = 0; i < kFieldsPerKind; ++i)
                snprintf(names[kind][i], sizeof(names[kind][i]), "%s%d", kinds[kind], i);
    }
};
// Lives for the whole run, which BuildDocument relies on: its documents keep pointers to these
// names instead of copies.
const FieldNames kNames;

// 40 fields (10 texts, 10 integers, 10 floats, 10 booleans) and the strokes.
struct PageRecord
{
    core::string texts[kFieldsPerKind];
    int32_t counts[kFieldsPerKind] = {};
    float scales[kFieldsPerKind] = {};
    bool flags[kFieldsPerKind] = {};
    std::vector<Stroke> strokes;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < kFieldsPerKind; ++i)
            transfer.Transfer(texts[i], kNames.names[0][i]);
        for (int i = 0; i < kFieldsPerKind; ++i)
            transfer.Transfer(counts[i], kNames.names[1][i]);
        for (int i = 0; i < kFieldsPerKind; ++i)
            transfer.Transfer(scales[i], kNames.names[2][i]);
        for (int i = 0; i < kFieldsPerKind; ++i)
            transfer.Transfer(flags[i], kNames.names[3][i]);
        transfer.Transfer(strokes, "strokes");
    }
};

// The floats are small multiples of 0.125, 0.25, 0.5 or 0.75, or exactly 3. They are exact in
// binary with few decimal digits, so a round trip through text can return equal values and
// SamePage may compare without a tolerance.
PageRecord MakePage()
{
    PageRecord page;
    for (int i = 0; i < kFieldsPerKind; ++i)
    {
        page.texts[i] = "page text number";
        page.counts[i] = i * 1000 - 3;
        page.scales[i] = 0.25f * static_cast<float>(i);
        page.flags[i] = (i & 1) != 0;
    }
    page.strokes.resize(kStrokeCount);
    for (int i = 0; i < kStrokeCount; ++i)
    {
        Stroke& stroke = page.strokes[i];
        // x runs from 0 to 511.5 and starts again every 1024 strokes, when y rises by 0.75; the
        // last stroke, 4999, has y = 4 * 0.75 = 3.
        stroke.x = static_cast<float>(i % 1024) * 0.5f;
        stroke.y = static_cast<float>(i / 1024) * 0.75f;
        stroke.pressure = 0.125f * static_cast<float>(i % 8);
        stroke.width = 3.0f;
        // The product is unsigned and wraps modulo 2^32, which spreads the colours over the whole
        // int32_t range, negative values included: stroke 1 gets 2654435761 - 4294967296 =
        // -1640531535.
        stroke.color = i * 2654435761u;
        stroke.erase = i % 17 == 0;
    }
    return page;
}

const PageRecord kPage = MakePage();

typedef rapidjson::Document Document;

// The same record built as a plain RapidJSON document.
void BuildDocument(const PageRecord& page, Document& document)
{
    Document::AllocatorType& allocator = document.GetAllocator();
    // The document has to become an object first, since AddMember is only valid on one.
    document.SetObject();
    rapidjson::Value& root = document;
    // StringRef stores just the pointer to the name, while the text itself is copied into the
    // document's allocator.
    for (int i = 0; i < kFieldsPerKind; ++i)
        root.AddMember(rapidjson::StringRef(kNames.names[0][i]), rapidjson::Value(page.texts[i].c_str(), allocator), allocator);
    for (int i = 0; i < kFieldsPerKind; ++i)
        root.AddMember(rapidjson::StringRef(kNames.names[1][i]), page.counts[i], allocator);
    for (int i = 0; i < kFieldsPerKind; ++i)
        root.AddMember(rapidjson::StringRef(kNames.names[2][i]), static_cast<double>(page.scales[i]), allocator);
    for (int i = 0; i < kFieldsPerKind; ++i)
        root.AddMember(rapidjson::StringRef(kNames.names[3][i]), page.flags[i], allocator);
    rapidjson::Value strokes(rapidjson::kArrayType);
    // Reserving avoids growing the array 5000 elements long step by step; the document's pool
    // allocator gives memory back only when it is cleared or destroyed.
    strokes.Reserve(static_cast<rapidjson::SizeType>(page.strokes.size()), allocator);
    for (const Stroke& stroke : page.strokes)
    {
        rapidjson::Value value(rapidjson::kObjectType);
        value.AddMember("x", static_cast<double>(stroke.x), allocator);
        value.AddMember("y", static_cast<double>(stroke.y), allocator);
        value.AddMember("pressure", static_cast<double>(stroke.pressure), allocator);
        value.AddMember("width", static_cast<double>(stroke.width), allocator);
        value.AddMember("color", stroke.color, allocator);
        value.AddMember("erase", stroke.erase, allocator);
        // PushBack moves the value into the array and leaves the local one null, so each stroke
        // needs a value of its own.
        strokes.PushBack(value, allocator);
    }
    root.AddMember("strokes", strokes, allocator);
}

std::string WriteWithEngine(const PageRecord& page)
{
    JSONWrite writer(0);
    // Transfer is not const because it also serves readers. The cast relies on the writer leaving
    // the fields alone: kPage is a const object, and changing it would be undefined behaviour.
    PageRecord& source = const_cast<PageRecord&>(page);
    source.Transfer(writer);
    core::string text;
    writer.OutputToString(text, 0);
    // The peer copies its buffer into a std::string too, so both writers pay for the same kind of
    // result.
    return std::string(text.c_str(), text.size());
}

std::string WriteWithRapidJSON(const PageRecord& page)
{
    Document document;
    BuildDocument(page, document);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Parses in place, so the text must be writable and null-terminated and must outlive the document.
// Its contents are overwritten, and a caller that repeats the read has to supply a fresh copy.
void ReadWithRapidJSON(char* text, PageRecord& page)
{
    Document document;
    document.ParseInsitu(text);
    for (int i = 0; i < kFieldsPerKind; ++i)
        page.texts[i].assign(document[kNames.names[0][i]].GetString());
    for (int i = 0; i < kFieldsPerKind; ++i)
        page.counts[i] = document[kNames.names[1][i]].GetInt();
    for (int i = 0; i < kFieldsPerKind; ++i)
        page.scales[i] = static_cast<float>(document[kNames.names[2][i]].GetDouble());
    for (int i = 0; i < kFieldsPerKind; ++i)
        page.flags[i] = document[kNames.names[3][i]].GetBool();
    const rapidjson::Value& strokes = document["strokes"];
    page.strokes.resize(strokes.Size());
    for (rapidjson::SizeType i = 0; i < strokes.Size(); ++i)
    {
        const rapidjson::Value& value = strokes[i];
        Stroke& stroke = page.strokes[i];
        // GetDouble also accepts a number that was parsed as an integer, so a whole value such as
        // the width may be printed without a fraction.
        stroke.x = static_cast<float>(value["x"].GetDouble());
        stroke.y = static_cast<float>(value["y"].GetDouble());
        stroke.pressure = static_cast<float>(value["pressure"].GetDouble());
        stroke.width = static_cast<float>(value["width"].GetDouble());
        stroke.color = value["color"].GetInt();
        stroke.erase = value["erase"].GetBool();
    }
}

// A spot check and not full equality: it compares x, colour and erase of each stroke but not y,
// pressure or width, and only the last field of each kind. The index 9 is kFieldsPerKind - 1 and
// has to change with it.
bool SamePage(const PageRecord& a, const PageRecord& b)
{
    if (a.strokes.size() != b.strokes.size())
        return false;
    for (size_t i = 0; i < a.strokes.size(); ++i)
        if (a.strokes[i].x != b.strokes[i].x || a.strokes[i].color != b.strokes[i].color || a.strokes[i].erase != b.strokes[i].erase)
            return false;
    return a.texts[9] == b.texts[9] && a.counts[9] == b.counts[9] && a.scales[9] == b.scales[9] && a.flags[9] == b.flags[9];
}

void BM_WritePage_Vuzad(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::string text = WriteWithEngine(kPage);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // Only a shorter text counts as an error, as the two writers may format the same numbers at
    // different lengths.
    if (WriteWithEngine(kPage).size() < WriteWithRapidJSON(kPage).size())
        state.SkipWithError("the engine's text is shorter than the peer's: the data differ");
    // The rate uses this writer's own text length. If the peer's text has another length, compare
    // the time per iteration, not the bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_WritePage_RapidJSON(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::string text = WriteWithRapidJSON(kPage);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ReadPage_Vuzad(benchmark::State& state)
{
    const std::string text = WriteWithEngine(kPage);
    std::vector<char> buffer(text.size() + 1);
    PageRecord page;
    for (auto _ : state)
    {
        // The in-place parse destroys its input, so the text is restored in each iteration, with
        // one extra byte for the terminator. The copy is inside the timed loop here and in the
        // RapidJSON benchmark alike.
        memcpy(buffer.data(), text.c_str(), text.size() + 1);
        JSONRead reader(buffer.data(), 0, kJSONParseInPlace);
        page.Transfer(reader);
        benchmark::ClobberMemory();
    }
    if (!SamePage(page, kPage))
        state.SkipWithError("the read record differs from the written one");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadPage_RapidJSON(benchmark::State& state)
{
    // Takes the engine's text, not RapidJSON's own, so that both readers parse identical bytes.
    const std::string text = WriteWithEngine(kPage);
    std::vector<char> buffer(text.size() + 1);
    PageRecord page;
    for (auto _ : state)
    {
        memcpy(buffer.data(), text.c_str(), text.size() + 1);
        ReadWithRapidJSON(buffer.data(), page);
        benchmark::ClobberMemory();
    }
    if (!SamePage(page, kPage))
        state.SkipWithError("the read record differs from the written one");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The floor of JsonUtility's round trip (JsonUtilityBench): the record printed by RapidJSON and
// parsed back into it.
void BM_RoundTripPage_RapidJSON(benchmark::State& state)
{
    // Works on a copy because the record is overwritten. Each iteration prints what the previous
    // one read, so a value that changed on the way would be carried on to the final comparison.
    PageRecord page = kPage;
    for (auto _ : state)
    {
        std::string text = WriteWithRapidJSON(page);
        // No copy is needed before the in-place parse, since the string is new in each iteration
        // and not used again.
        ReadWithRapidJSON(&text[0], page);
        benchmark::ClobberMemory();
    }
    if (!SamePage(page, kPage))
        state.SkipWithError("the read record differs from the written one");
}

// An object of N integer members "m0" ... "mN-1".
struct WideObject
{
    std::vector<core::string> names;
    std::vector<int32_t> values;

    explicit WideObject(int count)
        : names(count)
        , values(count, 0)
    {
        for (int i = 0; i < count; ++i)
            names[i] = FormatToString("m%d", i);
    }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (size_t i = 0; i < names.size(); ++i)
            transfer.Transfer(values[i], names[i].c_str());
    }
    // For three members this gives {"m0":0,"m1":1,"m2":2}. The names need no escaping.
    std::string Text() const
    {
        std::string text = "{";
        for (size_t i = 0; i < names.size(); ++i)
        {
            text.append(i == 0 ? "\"" : ",\"");
            text.append(names[i].c_str());
            text.append("\":");
            text.append(std::to_string(i));
        }
        text.append("}");
        return text;
    }
};

void BM_ReadWideObject_Vuzad(benchmark::State& state)
{
    WideObject object(static_cast<int>(state.range(0)));
    const std::string text = object.Text();
    // The reader is built once outside the loop, so parsing is not timed and the loop measures
    // only fetching the members by name.
    JSONRead reader(text.c_str(), 0);
    for (auto _ : state)
    {
        object.Transfer(reader);
        benchmark::ClobberMemory();
    }
    if (object.values.back() != state.range(0) - 1)
        state.SkipWithError("the last member was not read");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadWideObject_RapidJSON(benchmark::State& state)
{
    WideObject object(static_cast<int>(state.range(0)));
    const std::string text = object.Text();
    Document document;
    document.Parse(text.c_str());
    for (auto _ : state)
    {
        size_t i = 0;
        // Relies on the document keeping its members in text order, so that the running index
        // matches the number in the name. The text has exactly as many members as values has
        // elements.
        for (const auto& member : document.GetObject())
            object.values[i++] = member.value.GetInt();
        benchmark::ClobberMemory();
    }
    if (object.values.back() != state.range(0) - 1)
        state.SkipWithError("the last member was not read");
    // Counts members, so the rates for 100 and 1000 members show directly whether the cost per
    // member grows with the object.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}

BENCHMARK(BM_WritePage_Vuzad);
BENCHMARK(BM_WritePage_RapidJSON);
BENCHMARK(BM_ReadPage_Vuzad);
BENCHMARK(BM_ReadPage_RapidJSON);
BENCHMARK(BM_RoundTripPage_RapidJSON)->Unit(benchmark::kMillisecond);
// Arguments have to be at least 2: with one member the expected last value is 0, which is also the
// starting value, and the check could not fail.
BENCHMARK(BM_ReadWideObject_Vuzad)->Arg(100)->Arg(1000);
BENCHMARK(BM_ReadWideObject_RapidJSON)->Arg(100)->Arg(1000);

int main(int argc, char** argv)
{
    // No set-up function is passed, because kNames and kPage are already built during static
    // initialization, before main starts.
    return RunBenchmarks(argc, argv);
}
