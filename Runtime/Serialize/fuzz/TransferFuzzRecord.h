/*
 * One templated Transfer lists a structure's fields in stream order, and the transfer object
 * passed in decides whether they are read, written or described as a type tree. Write runs it with
 * a binary writer into memory blocks and returns the bytes, which a fuzz target can compare after
 * reading them back. MakeSampleRecord supplies the filled value for the seed writers. Since one
 * call sequence serves both directions, changing it changes the seeds' bytes as well as how they
 * are read.
 */
#pragma once
// The record the serialization fuzz targets read: a plain structure (no object, so no object
// registry is needed) with one field of every kind the binary transfer knows (basic values,
// strings, arrays of plain and of compound elements, maps, sets, pairs, references, math and
// identifier types, typeless bytes) and nested structures with versions and alignment. The seed
// writers write it with sample values.
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/StreamingInfo.h"

namespace fuzz_record
{
struct Record
{
    static constexpr const char* kSerializedTypeName = "FuzzRecord";

    // The seed writers also write a record just as it is constructed, so plain values need
    // initialisers to give the same bytes on each run.
    bool flag = false;
    uint8_t small = 0;
    int16_t shortValue = 0;
    int32_t number = 0;
    int64_t wide = 0;
    float ratio = 0;
    double precise = 0;
    core::string name;
    ConstantString kind;
    dynamic_array<int32_t> numbers;
    dynamic_array<core::string> words;
    std::vector<Vector3f> points;
    dynamic_array<SerializeTestEntry> entries;
    std::map<core::string, int32_t> scores;
    std::set<int32_t> tags;
    std::pair<int32_t, core::string> pairValue;
    std::vector<dynamic_array<uint8_t>> nested;
    Quaternionf rotation = {0, 0, 0, 1};
    ColorRGBA32 color = {0, 0, 0, 0};
    Matrix4x4f matrix = kMatrix4x4Identity;
    AABB bounds = AABB::zero;
    GUID guid;
    Hash128 hash;
    StreamingInfo streamingInfo;
    dynamic_array<uint8_t> blob;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // No field below depends on the stored version, so data marked with another version goes
        // through the same sequence.
        transfer.SetVersion(3);
        transfer.Transfer(flag, "flag");
        transfer.Transfer(small, "small");
        transfer.Transfer(shortValue, "shortValue");
        // Reading and writing both make this call, so padding added by one is skipped by the
        // other.
        transfer.Align();
        transfer.Transfer(number, "number");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(precise, "precise");
        transfer.Transfer(name, "name");
        transfer.Transfer(kind, "kind");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(words, "words");
        transfer.Transfer(points, "points");
        transfer.Transfer(entries, "entries");
        transfer.Transfer(scores, "scores");
        transfer.Transfer(tags, "tags");
        transfer.Transfer(pairValue, "pairValue");
        transfer.Transfer(nested, "nested");
        transfer.Align();
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(color, "color");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(guid, "guid");
        transfer.Transfer(hash, "hash");
        transfer.TransferStreamingInfo("streamingInfo", streamingInfo);
        // When writing, the blob's size goes in and is stored; when reading, the stored size comes
        // back. The sample's 5 bytes read into an empty record pass 0 in and get 5 out, so the
        // blob must grow to 5 before its data pointer is taken for the copy below.
        const int32_t size = transfer.TransferTypelessData(static_cast<int32_t>(blob.size()), "blob");
        if (transfer.IsReading())
            blob.resize_initialized(static_cast<size_t>(size));
        transfer.TransferTypelessDataData(size, blob.data());
    }
};

// A record with every container filled.
inline Record MakeSampleRecord()
{
    Record record;
    record.flag = true;
    record.small = 200;
    record.shortValue = -1234;
    record.number = -123456789;
    record.wide = -(int64_t(1) << 40);
    // -1099511627776, which does not fit in 32 bits, so a transfer that cut the value short would
    // show.
    record.ratio = 1.5f;
    record.precise = -2.25;
    record.name = "the lighthouse keeper";
    record.kind.assign("Transform", kMemString);
    record.numbers = {1, -2, 3};
    record.words = {core::string(""), core::string("a"), core::string("a longer word than fifteen")};
    record.points = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    // The elements must exist before they are indexed; the second keeps its initial weight and
    // target.
    record.entries.resize_initialized(2);
    record.entries[0].label = "first";
    record.entries[0].weight = 9;
    record.entries[0].target = PPtr<Object>(42);
    record.entries[1].label = "second";
    record.scores = {{core::string("a"), 1}, {core::string("b"), 2}};
    // The set orders these, so they are written as 1, 5, 9.
    record.tags = {5, 1, 9};
    record.pairValue = {7, core::string("seven")};
    // The first inner array stays empty, giving one of length 0 beside one of length 3.
    record.nested.resize(2);
    record.nested[1] = {1, 2, 3};
    record.rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    record.color = ColorRGBA32(1, 2, 3, 4);
    record.bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 3, 4));
    record.guid.data[0] = 0xDEADBEEF;
    record.hash = Hash128(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);
    record.streamingInfo.offset = 12;
    record.streamingInfo.size = 34;
    record.streamingInfo.path = "archive:/data.resS";
    record.blob = {1, 2, 3, 4, 5};
    return record;
}

// The bytes the binary writing transfer makes of the record.
inline std::vector<uint8_t> Write(Record& record)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Open(&sink);
    transfer.Transfer(record, "Base");
    // Closing comes before the bytes are collected, as the cached writer may still hold the last
    // of them.
    transfer.GetCachedWriter().Close();
    return serialize_test::Bytes(sink);
}
}
