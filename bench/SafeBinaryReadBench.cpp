// Tolerant reading against the binary reader over one stream of 100,000 small objects, each read
// on its own as the serialized-file reader reads objects: prepared for its byte range, opened,
// transferred, closed. The tolerant reader reads data stored with the current layout, and data
// stored with the fields in another order (every field is then found by the search from the
// first child); the binary reader reads the current layout, the fastest way to the same values.
// The search floor reads the same streams with only the lookups, steps and reads tolerant reading
// needs for this record (see SearchFloorRead). Two last pairs read one object of a growing number of fields and one array of variable-sized
// elements of growing length: linear in the count for both readers.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kObjectCount = 100000;

struct Reference
{
    int32_t fileID = 0;
    int64_t pathID = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

// The fields of one object; Reordered stores them in another order.
template<bool Reordered>
struct Record
{
    static constexpr const char* kSerializedTypeName = "BenchRecord";

    core::string name;
    int32_t layer = 0;
    uint8_t enabled = 0;
    float weight = 0;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    dynamic_array<int32_t> indices;
    dynamic_array<core::string> tags;
    Reference target;
    double time = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (Reordered)
        {
            transfer.Transfer(time, "m_Time");
            transfer.Transfer(target, "m_Target");
            transfer.Transfer(tags, "m_Tags");
            transfer.Transfer(indices, "m_Indices");
            transfer.Transfer(rotation, "m_Rotation");
            transfer.Transfer(position, "m_Position");
            transfer.Transfer(weight, "m_Weight");
            transfer.Transfer(enabled, "m_Enabled");
            transfer.Align();
            transfer.Transfer(layer, "m_Layer");
            transfer.Transfer(name, "m_Name");
        }
        else
        {
            transfer.Transfer(name, "m_Name");
            transfer.Transfer(layer, "m_Layer");
            transfer.Transfer(enabled, "m_Enabled");
            transfer.Align();
            transfer.Transfer(weight, "m_Weight");
            transfer.Transfer(position, "m_Position");
            transfer.Transfer(rotation, "m_Rotation");
            transfer.Transfer(indices, "m_Indices");
            transfer.Transfer(tags, "m_Tags");
            transfer.Transfer(target, "m_Target");
            transfer.Transfer(time, "m_Time");
        }
    }

    static Record Make(size_t i)
    {
        Record record;
        record.name = i % 2 == 0 ? "object" : "an object with a longer name";
        record.layer = static_cast<int32_t>(i % 32);
        record.enabled = static_cast<uint8_t>(i % 2);
        record.weight = static_cast<float>(i) * 0.5f;
        record.position = Vector3f(static_cast<float>(i), 1, 2);
        for (int32_t k = 0; k < 8; ++k)
            record.indices.push_back(static_cast<int32_t>(i) + k);
        record.tags.push_back(core::string("tag"));
        record.tags.push_back(core::string("another tag"));
        record.target.fileID = 1;
        record.target.pathID = static_cast<int64_t>(i);
        record.time = static_cast<double>(i);
        return record;
    }
};

// One stream of kObjectCount objects with the layout of Stored and the tree of that layout.
struct ObjectStream
{
    BlockMemoryCacheWriter sink{kMemTempAlloc};
    std::vector<size_t> starts; // kObjectCount + 1 offsets
    TypeTree tree;
};

template<bool Reordered>
const ObjectStream& Stream()
{
    static ObjectStream* stream = [] {
        ObjectStream* made = new ObjectStream;
        BinaryWriteTransfer write(kNoTransferInstructionFlags);
        write.GetCachedWriter().Open(&made->sink);
        for (size_t i = 0; i < kObjectCount; ++i)
        {
            made->starts.push_back(write.GetCachedWriter().GetPosition());
            Record<Reordered> record = Record<Reordered>::Make(i);
            write.Transfer(record, "Base");
            write.GetCachedWriter().Align();
        }
        made->starts.push_back(write.GetCachedWriter().GetPosition());
        write.GetCachedWriter().Close();
        Record<Reordered> shape;
        TypeTreeGenerator generator(made->tree, kNoTransferInstructionFlags);
        generator.Transfer(shape, "Base");
        return made;
    }();
    return *stream;
}

bool Check(const Record<false>& read, size_t i, benchmark::State& state)
{
    const Record<false> expected = Record<false>::Make(i);
    if (read.target.pathID == expected.target.pathID && read.name == expected.name && read.tags.size() == 2 &&
        read.indices[7] == expected.indices[7] && read.time == expected.time)
        return true;
    state.SkipWithError("an object read back differs from the one written");
    return false;
}

// Every object through its own binary reader over its byte range.
void BM_ReadObjects_Binary(benchmark::State& state)
{
    const ObjectStream& stream = Stream<false>();
    MemoryCacherReadBlocks source(stream.sink.GetBlocks(), stream.sink.GetLength(), stream.sink.GetBlockSize());
    Record<false> record;
    for (auto _ : state)
        for (size_t i = 0; i < kObjectCount; ++i)
        {
            BinaryReadTransfer read(kNoTransferInstructionFlags, kMemTempAlloc);
            read.GetCachedReader().Open(&source, stream.starts[i], stream.starts[i + 1] - stream.starts[i]);
            read.Transfer(record, "Base");
            benchmark::DoNotOptimize(read.GetCachedReader().Close());
        }
    Check(record, kObjectCount - 1, state);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kObjectCount));
}

// Every object of the stream of Reordered on its own: read(source, tree, position, size, record)
// reads the object at [position, position + size) into record and gives its end position.
template<bool Reordered, typename Read>
void ReadEachObject(benchmark::State& state, Read read)
{
    const ObjectStream& stream = Stream<Reordered>();
    MemoryCacherReadBlocks source(stream.sink.GetBlocks(), stream.sink.GetLength(), stream.sink.GetBlockSize());
    Record<false> record;
    for (auto _ : state)
        for (size_t i = 0; i < kObjectCount; ++i)
            benchmark::DoNotOptimize(read(source, stream.tree, stream.starts[i], stream.starts[i + 1] - stream.starts[i], record));
    Check(record, kObjectCount - 1, state);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kObjectCount));
}

// Every object through one tolerant reader, prepared for each object against the stored tree.
template<bool Reordered>
void ReadTolerantly(benchmark::State& state)
{
    SafeBinaryRead read;
    ReadEachObject<Reordered>(state, [&](MemoryCacherReadBlocks& source, const TypeTree& tree, size_t position, size_t size, Record<false>& record) {
        read.Prepare(tree.Root(), position, size, kNoTransferInstructionFlags, kMemTempAlloc).Open(&source, position, size);
        read.Transfer(record, "Base");
        return read.GetCachedReader().Close();
    });
}

void BM_ReadObjects_Vuzad(benchmark::State& state)
{
    ReadTolerantly<false>(state);
}

void BM_ReadReorderedObjects_Vuzad(benchmark::State& state)
{
    ReadTolerantly<true>(state);
}

// The binary read of the current layout, the peer of the reordered tolerant read.
void BM_ReadReorderedObjects_Binary(benchmark::State& state)
{
    BM_ReadObjects_Binary(state);
}

// The search floor: the least a tolerant read of these objects does, written out for this one
// record with nothing else. Per field it keeps only what every lookup needs: from the search
// cursor under the parent, the stored field names are compared with the field's name (as the
// tolerant reader compares names: common names by address, others byte by byte), and the
// stored data of each node passed is stepped over; a field not found that way is searched again
// from the first child, with the names registered as the field's former ones; then the stored
// type name is compared and the value is read where the stored node lies (swapped for the other
// byte order). Array elements are addressed by multiplication when fixed-size and from the last
// element reached when not; stored counts are bounded by the bytes left. The open fields live in
// locals, not on a stack. The data has no retyped fields, so no conversion is ever looked up.
class SearchFloorRead
{
public:
    struct Field
    {
        TypeTreeIterator node;
        size_t position = 0;
        TypeTreeIterator cursor; // the child where the next lookup starts
        size_t cursorPosition = 0;
        const char* typeName = nullptr;
    };
    // An open array: its field and where its elements stand.
    struct Array
    {
        Field field;
        int32_t count = 0;
        size_t elementZero = 0;
        int32_t cachedIndex = INT32_MAX;
        size_t cachedPosition = 0;
    };

    CachedReader& Open(MemoryCacherReadBlocks& source, const TypeTree& tree, size_t position, size_t size)
    {
        m_Root = tree.Root();
        m_End = position + size;
        m_Cache.Open(&source, position, size);
        return m_Cache;
    }
    size_t Close() { return m_Cache.Close(); }

    Field Root(const char* name, const char* typeName, size_t position)
    {
        if (!SafeBinaryRead::SameName(m_Root.Name(), name))
            ErrorString("name != m_OldBaseType.Name()");
        return Field{m_Root, position, m_Root.Children(), position, typeName};
    }

    // The lookup of name under parent: false when it is not stored or stored with another type.
    bool Find(Field& parent, const char* name, const char* typeName, Field& found)
    {
        TypeTreeIterator child = parent.cursor;
        size_t position = parent.cursorPosition;
        while (!child.IsNull() && !SafeBinaryRead::SameName(child.Name(), name))
        {
            Skip(child, position);
            child = child.Next();
        }
        if (child.IsNull())
        {
            const TransferNameConversions::OldNames* oldNames = TransferNameConversions::Get().Find(parent.typeName, name);
            position = parent.position;
            for (child = parent.node.Children(); !child.IsNull(); child = child.Next())
            {
                if (SafeBinaryRead::SameName(child.Name(), name) || (oldNames != nullptr && oldNames->count(child.Name()) != 0))
                    break;
                Skip(child, position);
            }
            if (child.IsNull())
                return false;
        }
        parent.cursor = child;
        parent.cursorPosition = position;
        found = Field{child, position, child.Children(), position, typeName};
        return SafeBinaryRead::SameName(child.Type(), typeName);
    }

    template<typename T>
    void Value(Field& parent, const char* name, T& value)
    {
        Field field;
        if (Find(parent, name, SerializeTraits<T>::GetTypeString(), field))
            ReadAt(value, field.position);
    }

    // Opens the array under field and reads its count (at most what the bytes left can hold).
    bool OpenArray(Field& field, int32_t& count, Array& array)
    {
        if (!Find(field, kCommonString.Array, kCommonString.Array, array.field) || !array.field.node.GetNode().IsArray())
            return false;
        Field size;
        if (Find(array.field, SafeBinaryRead::SizeName(), kCommonString.Int, size))
            ReadAt(count, size.position);
        array.elementZero = size.position + 4;
        const TypeTreeIterator element = size.node.Next();
        const int32_t elementSize = element.IsNull() ? -1 : element.GetNode().m_ByteSize;
        m_Cache.SetPosition(array.elementZero);
        if (!m_Cache.CanReadElements(count, elementSize > 0 ? static_cast<size_t>(elementSize) : elementSize == 0 ? 1 : 4))
            count = 0;
        array.count = count;
        return true;
    }

    // The element index of array, found as "data" of typeName.
    bool FindElement(Array& array, int32_t index, const char* typeName, Field& element)
    {
        if (!Find(array.field, SafeBinaryRead::DataName(), typeName, element))
            return false;
        const TypeTreeNode& node = element.node.GetNode();
        size_t position = element.position;
        if (IsFixedSize(node))
            position += static_cast<size_t>(index) * static_cast<size_t>(node.m_ByteSize);
        else
        {
            int32_t at = 0;
            if (array.cachedIndex <= index)
            {
                at = array.cachedIndex;
                position = array.cachedPosition;
            }
            for (; at < index && position <= m_End; ++at)
                Skip(element.node, position);
            array.cachedIndex = index;
            array.cachedPosition = position;
        }
        element.position = element.cursorPosition = position;
        return true;
    }

    // An array of fixed-size basic values in one bulk read, into a container resized to the count.
    template<typename Container>
    void Values(Field& parent, const char* name, Container& data)
    {
        Field field;
        if (!Find(parent, name, SerializeTraits<Container>::GetTypeString(), field))
            return;
        ValuesOf(field, data);
    }
    template<typename Container>
    void ValuesOf(Field& field, Container& data)
    {
        typedef typename SerializeContainer<Container>::value_type Element;
        int32_t count = static_cast<int32_t>(data.size());
        Array array;
        if (!OpenArray(field, count, array))
            return;
        SerializeContainer<Container>::ResizeZeroed(data, static_cast<size_t>(count));
        Field element;
        if (count > 0 && FindElement(array, 0, SerializeTraits<Element>::GetTypeString(), element) && IsFixedSize(element.node.GetNode()) &&
            element.node.GetNode().m_ByteSize == static_cast<int32_t>(sizeof(Element)))
        {
            m_Cache.SetPosition(element.position);
            m_Cache.ReadBytes(SerializeContainer<Container>::Data(data), static_cast<size_t>(count) * sizeof(Element));
            if (m_Swap && sizeof(Element) > 1)
                for (Element& value : data)
                    serialize_detail::SwapEndianBytes(value);
        }
    }

    // An array of strings: each element is looked up and read on its own.
    void Strings(Field& parent, const char* name, dynamic_array<core::string>& data)
    {
        Field field;
        if (!Find(parent, name, kCommonString.vector, field))
            return;
        int32_t count = static_cast<int32_t>(data.size());
        Array array;
        if (!OpenArray(field, count, array))
            return;
        data.resize_initialized(static_cast<size_t>(count));
        Field element;
        if (count > 0)
            FindElement(array, 0, kCommonString.string, element);
        for (int32_t i = 0; i < count; ++i)
            if (FindElement(array, i, kCommonString.string, element))
                ValuesOf(element, data[i]);
    }

private:
    static bool IsFixedSize(const TypeTreeNode& node)
    {
        return node.m_ByteSize >= 0 && (node.m_MetaFlag & (kMetaAlignAfter | kMetaChildAligns)) == 0;
    }

    template<typename T>
    void ReadAt(T& value, size_t position)
    {
        m_Cache.ReadAt(value, position);
        if (sizeof(T) > 1 && m_Swap)
            serialize_detail::SwapEndianBytes(value);
    }

    // Steps position over the stored data of node.
    void Skip(const TypeTreeIterator& node, size_t& position)
    {
        if (position > m_End)
            return;
        const TypeTreeNode& stored = node.GetNode();
        if (stored.m_ByteSize >= 0 && (stored.m_MetaFlag & kMetaChildAligns) == 0)
            position += static_cast<size_t>(stored.m_ByteSize);
        else if (stored.IsArray())
        {
            int32_t count = 0;
            ReadAt(count, position);
            position += 4;
            const TypeTreeIterator element = node.Children().Next();
            if (count > 0 && !element.IsNull())
            {
                if (IsFixedSize(element.GetNode()))
                    position += static_cast<size_t>(count) * static_cast<size_t>(element.GetNode().m_ByteSize);
                else
                    for (int32_t i = 0; i < count && position <= m_End; ++i)
                        Skip(element, position);
            }
        }
        else
            for (TypeTreeIterator child = node.Children(); !child.IsNull() && position <= m_End; child = child.Next())
                Skip(child, position);
        if ((stored.m_MetaFlag & kMetaAlignAfter) != 0)
            position = (position + 3) & ~static_cast<size_t>(3);
    }

    CachedReader m_Cache;
    TypeTreeIterator m_Root;
    size_t m_End = 0;
    bool m_Swap = false;
};

// The record's fields in the order its transfer function visits them.
void ReadAtFloor(SearchFloorRead& read, size_t position, Record<false>& record)
{
    typedef SearchFloorRead::Field Field;
    Field base = read.Root("Base", Record<false>::kSerializedTypeName, position);
    Field field;
    if (read.Find(base, "m_Name", kCommonString.string, field))
        read.ValuesOf(field, record.name);
    read.Value(base, "m_Layer", record.layer);
    read.Value(base, "m_Enabled", record.enabled);
    read.Value(base, "m_Weight", record.weight);
    if (read.Find(base, "m_Position", kCommonString.Vector3f, field))
    {
        read.Value(field, "x", record.position.x);
        read.Value(field, "y", record.position.y);
        read.Value(field, "z", record.position.z);
    }
    if (read.Find(base, "m_Rotation", kCommonString.Quaternionf, field))
    {
        read.Value(field, "x", record.rotation.x);
        read.Value(field, "y", record.rotation.y);
        read.Value(field, "z", record.rotation.z);
        read.Value(field, "w", record.rotation.w);
    }
    read.Values(base, "m_Indices", record.indices);
    read.Strings(base, "m_Tags", record.tags);
    if (read.Find(base, "m_Target", SerializeTraits<Reference>::GetTypeString(), field))
    {
        read.Value(field, "m_FileID", record.target.fileID);
        read.Value(field, "m_PathID", record.target.pathID);
    }
    read.Value(base, "m_Time", record.time);
}

// Every object through the search floor over its byte range, against the stored tree.
template<bool Reordered>
void ReadAtSearchFloor(benchmark::State& state)
{
    SearchFloorRead read;
    ReadEachObject<Reordered>(state, [&](MemoryCacherReadBlocks& source, const TypeTree& tree, size_t position, size_t size, Record<false>& record) {
        read.Open(source, tree, position, size);
        ReadAtFloor(read, position, record);
        return read.Close();
    });
}

void BM_ReadObjects_SearchFloor(benchmark::State& state)
{
    ReadAtSearchFloor<false>(state);
}

void BM_ReadReorderedObjects_SearchFloor(benchmark::State& state)
{
    ReadAtSearchFloor<true>(state);
}

// One object of state.range(0) int fields, read in stored order: linear in the field count.
struct WideObject
{
    std::vector<std::string>* names = nullptr;
    std::vector<int32_t> values;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (size_t i = 0; i < values.size(); ++i)
            transfer.Transfer(values[i], (*names)[i].c_str());
    }
};

template<typename Read>
void ReadWideObject(benchmark::State& state, Read read)
{
    std::vector<std::string> names;
    WideObject stored;
    stored.names = &names;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        names.push_back("m_Field" + std::to_string(i));
        stored.values.push_back(static_cast<int32_t>(i));
    }
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write(kNoTransferInstructionFlags);
    write.GetCachedWriter().Open(&sink);
    write.Transfer(stored, "Base");
    write.GetCachedWriter().Close();
    TypeTree tree;
    TypeTreeGenerator generator(tree, kNoTransferInstructionFlags);
    generator.Transfer(stored, "Base");
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    WideObject object = stored;
    for (auto _ : state)
        read(tree, source, sink.GetLength(), object);
    state.SetComplexityN(state.range(0));
}

void BM_ReadWideObject_Vuzad(benchmark::State& state)
{
    SafeBinaryRead transfer;
    ReadWideObject(state, [&](const TypeTree& tree, MemoryCacherReadBlocks& source, size_t size, WideObject& object) {
        transfer.Prepare(tree.Root(), 0, size, kNoTransferInstructionFlags, kMemTempAlloc).Open(&source, 0, size);
        transfer.Transfer(object, "Base");
        benchmark::DoNotOptimize(transfer.GetCachedReader().Close());
    });
}

void BM_ReadWideObject_Binary(benchmark::State& state)
{
    ReadWideObject(state, [](const TypeTree&, MemoryCacherReadBlocks& source, size_t size, WideObject& object) {
        BinaryReadTransfer transfer(kNoTransferInstructionFlags, kMemTempAlloc);
        transfer.GetCachedReader().Open(&source, 0, size);
        transfer.Transfer(object, "Base");
        benchmark::DoNotOptimize(transfer.GetCachedReader().Close());
    });
}

// One array of state.range(0) strings.
struct Words
{
    dynamic_array<core::string> words;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(words, "words");
    }
};

template<typename Read>
void ReadWords(benchmark::State& state, Read read)
{
    Words stored;
    for (int64_t i = 0; i < state.range(0); ++i)
        stored.words.push_back(core::string(i % 3 == 0 ? "a word" : "w"));
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write(kNoTransferInstructionFlags);
    write.GetCachedWriter().Open(&sink);
    write.Transfer(stored, "Base");
    write.GetCachedWriter().Close();
    TypeTree tree;
    TypeTreeGenerator generator(tree, kNoTransferInstructionFlags);
    generator.Transfer(stored, "Base");
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    Words words;
    for (auto _ : state)
        read(tree, source, sink.GetLength(), words);
    if (words.words.size() != stored.words.size() || !(words.words.back() == stored.words.back()))
        state.SkipWithError("the words read back differ");
    state.SetComplexityN(state.range(0));
}

void BM_ReadStringArray_Vuzad(benchmark::State& state)
{
    SafeBinaryRead transfer;
    ReadWords(state, [&](const TypeTree& tree, MemoryCacherReadBlocks& source, size_t size, Words& words) {
        transfer.Prepare(tree.Root(), 0, size, kNoTransferInstructionFlags, kMemTempAlloc).Open(&source, 0, size);
        transfer.Transfer(words, "Base");
        benchmark::DoNotOptimize(transfer.GetCachedReader().Close());
    });
}

void BM_ReadStringArray_Binary(benchmark::State& state)
{
    ReadWords(state, [](const TypeTree&, MemoryCacherReadBlocks& source, size_t size, Words& words) {
        BinaryReadTransfer transfer(kNoTransferInstructionFlags, kMemTempAlloc);
        transfer.GetCachedReader().Open(&source, 0, size);
        transfer.Transfer(words, "Base");
        benchmark::DoNotOptimize(transfer.GetCachedReader().Close());
    });
}
}

BENCHMARK(BM_ReadObjects_Vuzad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadObjects_Binary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReorderedObjects_Vuzad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReorderedObjects_Binary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadObjects_SearchFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReorderedObjects_SearchFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWideObject_Vuzad)->RangeMultiplier(4)->Range(1 << 6, 1 << 12)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadWideObject_Binary)->RangeMultiplier(4)->Range(1 << 6, 1 << 12)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadStringArray_Vuzad)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadStringArray_Binary)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
