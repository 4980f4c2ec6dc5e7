#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace serialize_test;

namespace
{
// One field "v" of type T.
template<typename T>
struct Holder
{
    static constexpr const char* kSerializedTypeName = "SafeReadHolder";
    T v{};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v, "v");
    }
};

// The value a stored "v" of type Stored gives when read into a field of type Expected that held initial.
template<typename Stored, typename Expected>
Expected Convert(Stored stored, Expected initial = Expected(), const char* storedTypeName = nullptr)
{
    Holder<Stored> source;
    source.v = stored;
    StoredForm form = Store(source);
    if (storedTypeName != nullptr)
        Find(form.tree, {"v"}).SetTypeName(storedTypeName);
    Holder<Expected> target;
    target.v = initial;
    ReadTolerantly(form, target);
    return target.v;
}

// The class record a stored "v" of type Stored gives when read into a "Type*" field that held initial.
template<typename Stored>
const ClassType* ConvertToClass(Stored stored, const ClassType* initial)
{
    Holder<Stored> source;
    source.v = stored;
    const StoredForm form = Store(source);
    const ClassType* type = initial;
    ReadTolerantly(form.tree, form.bytes, [&](SafeBinaryRead& t) {
        t.BeginTransfer("Base", "SafeReadHolder", nullptr, false);
        ConversionFunction converter = nullptr;
        EXPECT_EQ(SafeBinaryRead::kNeedConversion, t.BeginTransfer("v", "Type*", &converter, false));
        if (converter != nullptr)
            converter(&type, t);
        t.EndTransfer();
        t.EndTransfer();
    });
    return type;
}

size_t CountOf(const std::string& text, const char* part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

const char* const kCorrupted = "is corrupted! Remove it and launch vuzad again!";

class SafeBinaryReadTest : public testing::Test
{
protected:
    void SetUp() override { RegisterConversionsForTests(); }
};

// A point stored before it had a third component.
struct FlatPoint
{
    static constexpr const char* kSerializedTypeName = "Vector3f";
    float x = 0, y = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// The layout data was stored with: an order since changed, a field under its former name
// ("m_Width", now "m_Size" and a float), one field the reader no longer has.
struct StoredRecord
{
    static constexpr const char* kSerializedTypeName = "SafeReadRecord";
    core::string title;
    int32_t width = 0;
    float ratio = 0;
    dynamic_array<core::string> tags;
    int32_t dropped = 0;
    FlatPoint offset;
    std::vector<Vector3f> points;
    dynamic_array<int16_t> samples;
    std::map<int32_t, core::string> names;
    uint8_t flag = 0;
    int32_t count = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(title, "title");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(tags, "tags");
        transfer.Transfer(dropped, "dropped");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(points, "points");
        transfer.Transfer(samples, "samples");
        transfer.Align();
        transfer.Transfer(names, "names");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(count, "count");
    }
};

// The reader's layout today.
struct CurrentRecord
{
    static constexpr const char* kSerializedTypeName = "SafeReadRecord";
    int32_t count = 0;
    uint8_t flag = 0;
    std::map<int32_t, core::string> names;
    dynamic_array<int32_t> samples;
    std::vector<Vector3f> points;
    Vector3f offset{0, 0, 0};
    dynamic_array<core::string> tags;
    float size = 0;
    float ratio = 0;
    int32_t added = 0;
    core::string title;
    std::vector<bool> versions;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        versions = {transfer.IsCurrentVersion(), transfer.IsVersion(3), transfer.IsVersionAtMost(3), transfer.IsVersionAtMost(2)};
        transfer.Transfer(count, "count");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(names, "names");
        transfer.Transfer(samples, "samples");
        transfer.Transfer(points, "points");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(tags, "tags");
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(added, "added");
        transfer.Transfer(title, "title");
    }
};

struct PlainFields
{
    int32_t number = 0;
    core::string text;
    uint8_t small = 0;
    int64_t big = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(number, "number");
        transfer.Transfer(text, "text");
        transfer.Transfer(small, "small");
        transfer.Align();
        transfer.Transfer(big, "big");
    }
};

struct MixedWidths
{
    uint8_t byte = 0;
    int16_t shortValue = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    double doubleValue = 0;
    dynamic_array<int32_t> numbers;
    core::string text;
    int16_t narrow = 0;
    StreamedResource resource;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(byte, "byte");
        transfer.Align();
        transfer.Transfer(shortValue, "shortValue");
        transfer.Align();
        transfer.Transfer(intValue, "intValue");
        transfer.Transfer(floatValue, "floatValue");
        transfer.Transfer(doubleValue, "doubleValue");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(text, "text");
        transfer.Transfer(narrow, "narrow");
        transfer.Align();
        transfer.Transfer(resource, "resource");
    }
};

// The same fields, and "narrow" once more as an "int" (found again from the first child).
struct MixedWidthsReader : MixedWidths
{
    int32_t widened = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        MixedWidths::Transfer(transfer);
        transfer.Transfer(widened, "narrow");
    }
};

// Typeless data whose owner sizes its buffer from the stored count.
struct TypelessBlock
{
    int32_t size = -1;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        size = transfer.TransferTypelessData(0, "data");
        data.resize_initialized(size_t(size));
        transfer.TransferTypelessDataData(size, data.data());
    }
};

struct NoFields
{
    template<typename TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};

// An array in front of the field "after".
template<typename Element>
struct ArrayThenField
{
    dynamic_array<Element> items;
    int32_t after = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(items, "items");
        transfer.Transfer(after, "after");
    }
};

// The size of holder's container after reading a stored count that the 12 bytes after it cannot hold.
template<typename T>
size_t SizeAfterReadingCount(int32_t count, Holder<T> holder)
{
    StoredForm form = Store(holder);
    form.bytes.clear();
    AppendInt32(form.bytes, count);
    form.bytes.resize(16, 0);
    ReadTolerantly(form, holder);
    return holder.v.size();
}

// Reads only "after" from an object of the bytes laid out by tree; more data follows the object.
int32_t ReadAfter(const TypeTree& tree, std::vector<uint8_t> bytes, int32_t initial)
{
    int32_t after = initial;
    const size_t objectSize = bytes.size();
    bytes.resize(objectSize + 64, 0xAB);
    ReadTolerantly(
        tree,
        bytes,
        [&](SafeBinaryRead& t) {
            t.BeginTransfer("Base", "ArrayThenField", nullptr, true);
            t.Transfer(after, "after");
            t.EndTransfer();
        },
        kNoTransferInstructionFlags,
        nullptr,
        objectSize);
    return after;
}
}

TEST_F(SafeBinaryReadTest, ConversionsFollowTheStoredAndTheExpectedType)
{
    // Sign extension from the signed stored types, zero extension from the others, low bytes
    // kept when narrowing, non-zero as true.
    EXPECT_EQ(0xFFFFFFFFu, (Convert<int8_t, uint32_t>(-1)));
    EXPECT_EQ(255, (Convert<int8_t, uint8_t>(-1)));
    EXPECT_EQ(~uint64_t(0), (Convert<int8_t, uint64_t>(-1)));
    EXPECT_EQ(-3, (Convert<int16_t, int32_t>(-3)));
    EXPECT_EQ(65535, (Convert<uint16_t, int32_t>(0xFFFF)));
    EXPECT_EQ(0xFFFFFFFFll, (Convert<uint32_t, int64_t>(0xFFFFFFFFu)));
    EXPECT_EQ(0x5678, (Convert<uint32_t, uint16_t>(0x12345678u)));
    EXPECT_EQ(5, (Convert<uint64_t, int32_t>((uint64_t(1) << 32) | 5)));
    EXPECT_EQ(0xFFFE, (Convert<int32_t, uint16_t>(-2)));
    EXPECT_EQ(-1, (Convert<uint16_t, int16_t>(0xFFFF)));
    EXPECT_TRUE((Convert<uint8_t, bool>(2)));
    EXPECT_FALSE((Convert<int32_t, bool>(0, true)));
    EXPECT_TRUE((Convert<uint32_t, bool>(0x100u)));
    EXPECT_EQ(1, (Convert<bool, int32_t>(true)));
    // A stored "bool" byte is carried as it is.
    EXPECT_EQ(2, (Convert<uint8_t, uint8_t>(2, 0, "bool")));
    EXPECT_EQ(1.5, (Convert<float, double>(1.5f)));
    EXPECT_EQ(2.25f, (Convert<double, float>(2.25)));
    EXPECT_EQ(-7.0f, (Convert<int32_t, float>(-7)));

    // Class IDs into class records: all bits set is no class; an unknown ID gets a placeholder.
    const ClassType* initial = &Object::GetClassTypeStatic();
    EXPECT_EQ(nullptr, ConvertToClass<uint32_t>(0xFFFFFFFFu, initial));
    EXPECT_EQ(nullptr, ConvertToClass<uint16_t>(0xFFFF, initial));
    EXPECT_EQ(nullptr, ConvertToClass<int16_t>(-1, initial));
    EXPECT_EQ(&SerializeTestNode::GetClassTypeStatic(), ConvertToClass<int32_t>(1998000002, nullptr));
    ASSERT_NE(nullptr, FindClassTypeByClassID(1));
    EXPECT_EQ(FindClassTypeByClassID(1), ConvertToClass<uint16_t>(1, nullptr));
    const ClassType* unknown = ConvertToClass<int32_t>(1998000777, nullptr);
    ASSERT_NE(nullptr, unknown);
    EXPECT_STREQ("[UNREGISTERED]", unknown->className);

    // Pairs without a conversion keep the field's value.
    EXPECT_EQ(9, (Convert<int64_t, int32_t>(int64_t(5), 9)));
    EXPECT_EQ(9, (Convert<float, int32_t>(5.5f, 9)));
    EXPECT_EQ(9, (Convert<core::string, int32_t>(core::string("5"), 9)));
    EXPECT_EQ(9, (Convert<char, int32_t>('5', 9)));
}

// An array's count stored with another type: converted where a conversion exists, else the
// container's own size is kept; the elements are read either way.
TEST_F(SafeBinaryReadTest, AnArrayCountStoredWithAnotherTypeIsConvertedOrKeepsTheContainersSize)
{
    Holder<dynamic_array<int32_t>> stored;
    stored.v = {4, 5, 6};
    struct Case
    {
        const char* sizeType;
        size_t targetSize;
        size_t readCount;
    };
    const Case cases[] = {{"int", 1, 3}, {"unsigned int", 1, 3}, {"UInt16", 5, 3}, {"SInt64", 2, 2}};
    for (const Case& c : cases)
    {
        StoredForm form = Store(stored);
        Find(form.tree, {"v", "Array", "size"}).SetTypeName(c.sizeType);
        Holder<dynamic_array<int32_t>> target;
        target.v.resize_initialized(c.targetSize, 9);
        ReadTolerantly(form, target);
        ASSERT_EQ(c.readCount, target.v.size()) << c.sizeType;
        for (size_t i = 0; i < c.readCount; ++i)
            EXPECT_EQ(stored.v[i], target.v[i]) << c.sizeType << " element " << i;
    }
}

TEST_F(SafeBinaryReadTest, FieldsAreFoundRenamedReorderedRetypedOrKeepTheirValue)
{
    RegisterFieldRename("SafeReadRecord", "m_Width", "m_Size");
    StoredRecord stored;
    stored.title = "harbour";
    stored.width = 640;
    stored.ratio = 1.25f;
    stored.tags = {core::string("a"), core::string(""), core::string("a tag longer than the inline buffer")};
    stored.dropped = 99;
    stored.offset.x = 3;
    stored.offset.y = 4;
    stored.points = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    stored.samples = {-1, 300, -32768};
    stored.names = {{1, core::string("one")}, {2, core::string("two")}};
    stored.flag = 7;
    stored.count = 12;
    const StoredForm form = Store(stored);

    CurrentRecord current;
    current.added = 55;
    current.offset = Vector3f(0, 0, 9);
    ReadTolerantly(form, current);

    EXPECT_EQ(12, current.count);
    EXPECT_EQ(7, current.flag);
    EXPECT_EQ(stored.names, current.names);
    ASSERT_EQ(3u, current.samples.size());
    EXPECT_EQ(-1, current.samples[0]);
    EXPECT_EQ(300, current.samples[1]);
    EXPECT_EQ(-32768, current.samples[2]);
    EXPECT_EQ(stored.points, current.points);
    EXPECT_EQ(Vector3f(3, 4, 9), current.offset);
    ASSERT_EQ(3u, current.tags.size());
    EXPECT_EQ(stored.tags[2], current.tags[2]);
    EXPECT_EQ(stored.tags[1], current.tags[1]);
    EXPECT_EQ(640.0f, current.size);
    EXPECT_EQ(1.25f, current.ratio);
    EXPECT_EQ(55, current.added);
    EXPECT_EQ(stored.title, current.title);
    EXPECT_EQ(std::vector<bool>({false, true, true, false}), current.versions);

    // Registering a former name again keeps one entry.
    RegisterFieldRename("SafeReadRecord", "m_Width", "m_Size");
    EXPECT_EQ(1u, TransferNameConversions::Get().Find("SafeReadRecord", "m_Size")->size());
    EXPECT_EQ(nullptr, TransferNameConversions::Get().Find("SafeReadRecord", "m_Width"));
}

TEST_F(SafeBinaryReadTest, ABitFieldIsItsAlignedBitsAndReadsThemByName)
{
    BitField mask;
    mask.m_Bits = 0x80000005u;
    StoredForm form = Store(mask);
    EXPECT_STREQ("BitField", form.tree.Root().Type());
    const TypeTreeIterator bits = Find(form.tree, {"m_Bits"});
    EXPECT_STREQ("unsigned int", bits.Type());
    EXPECT_EQ(4, bits.GetNode().m_ByteSize);
    EXPECT_EQ(uint32_t(0x400001 | kMetaAlignAfter), bits.GetNode().m_MetaFlag);
    EXPECT_EQ(4u, form.bytes.size());

    BitField read;
    ReadTolerantly(form, read);
    EXPECT_EQ(mask, read);
    // Bits stored as "int" are converted; without a stored "m_Bits" the mask stays.
    bits.SetTypeName("int");
    read.m_Bits = 0;
    ReadTolerantly(form, read);
    EXPECT_EQ(mask, read);
    bits.SetFieldName("m_Mask");
    read.m_Bits = 3;
    ReadTolerantly(form, read);
    EXPECT_EQ(3u, read.m_Bits);
}

TEST_F(SafeBinaryReadTest, BeginTransferAnswersForFoundAbsentAndRetypedFields)
{
    PlainFields fields;
    const StoredForm form = Store(fields);
    TestConsoleCapture capture;
    ReadTolerantly(form.tree, form.bytes, [](SafeBinaryRead& t) {
        // The root is entered whatever its name; a different name is reported.
        EXPECT_EQ(SafeBinaryRead::kMatchesType, t.BeginTransfer("Renamed", "PlainFields", nullptr, false));
        struct Case
        {
            const char* name;
            const char* type;
            int answer;
            bool converter;
        };
        const Case cases[] = {
            {"number", "int", SafeBinaryRead::kFastPathMatchesType, false},
            {"text", "string", SafeBinaryRead::kMatchesType, false},
            {"small", "UInt8", SafeBinaryRead::kMatchesType, false}, // aligned after: not one plain piece
            {"number", "float", SafeBinaryRead::kNeedConversion, true},
            {"big", "int", SafeBinaryRead::kNeedConversion, false},
            {"text", "float", SafeBinaryRead::kNeedConversion, false},
            {"missing", "int", SafeBinaryRead::kNotFound, false},
        };
        for (const Case& c : cases)
        {
            ConversionFunction converter = nullptr;
            EXPECT_EQ(c.answer, t.BeginTransfer(c.name, c.type, &converter, false)) << c.name << " as " << c.type;
            EXPECT_EQ(c.converter, converter != nullptr) << c.name << " as " << c.type;
            EXPECT_FALSE(t.LastFieldWasRead());
            if (c.answer != SafeBinaryRead::kNotFound)
            {
                t.EndTransfer();
                EXPECT_TRUE(t.LastFieldWasRead());
            }
        }
        t.EndTransfer();
    });
    EXPECT_EQ(1u, CountOf(capture.GetText(), "name != m_OldBaseType.Name()"));
}

// A number's lookup: read as stored, converted, kept without a conversion, kept when absent; and
// whether it counts as read, which decides whether an entry of a set is inserted.
TEST_F(SafeBinaryReadTest, ANumberIsReadConvertedOrKeptAndSaysWhetherItWasRead)
{
    Holder<int16_t> stored;
    stored.v = -300;
    struct Case
    {
        const char* storedType;
        const char* storedName;
        int32_t value;
        bool read;
    };
    const Case cases[] = {
        {"int", "v", 0x10000 - 300, true}, // the stored bytes as an "int": the next two are zero
        {"SInt16", "v", -300, true},
        {"double", "v", 7, true}, // no conversion: the value stays, the field counts as read
        {"SInt16", "w", 7, false},
    };
    for (const Case& c : cases)
    {
        StoredForm form = Store(stored);
        form.bytes.resize(8, 0);
        Find(form.tree, {"v"}).SetTypeName(c.storedType);
        Find(form.tree, {"v"}).SetFieldName(c.storedName);
        int32_t value = 7;
        bool read = !c.read;
        ReadTolerantly(form.tree, form.bytes, [&](SafeBinaryRead& t) {
            t.BeginTransfer("Base", "SafeReadHolder", nullptr, false);
            t.Transfer(value, "v");
            read = t.LastFieldWasRead();
            t.EndTransfer();
        });
        EXPECT_EQ(c.value, value) << c.storedType << " " << c.storedName;
        EXPECT_EQ(c.read, read) << c.storedType << " " << c.storedName;
    }

    // The entries of a set stored with a narrower type are converted and all inserted.
    Holder<std::set<int16_t>> narrow;
    narrow.v = {-2, 3, 400};
    Holder<std::set<int32_t>> wide;
    ReadTolerantly(Store(narrow), wide);
    EXPECT_EQ((std::set<int32_t>{-2, 3, 400}), wide.v);
}

TEST_F(SafeBinaryReadTest, AnUnchangedLayoutReadsEveryFieldKindBackEqual)
{
    SerializeTestNode* target = Create<SerializeTestNode>();
    SerializeTestAllFields* original = Create<SerializeTestAllFields>();
    original->SetName("tolerant");
    original->flag = true;
    original->letter = 'q';
    original->signedByte = -5;
    original->mode = SerializeTestMode::kRunning;
    original->longValue = -(int64_t(1) << 40);
    original->doubleValue = -2.25;
    original->text = "the keeper";
    original->numbers = {1, -2, 3};
    original->words = {core::string(""), core::string("a longer word than fifteen")};
    original->points = {Vector3f(1, 2, 3)};
    original->entries.resize_initialized(2);
    original->entries[0].label = "first";
    original->entries[0].weight = 9;
    original->entries[1].target = target;
    original->scores = {{core::string("a"), 1}};
    original->tags = {5, 1};
    original->pairValue = {7, core::string("seven")};
    original->reference = target;
    original->pointer = target;
    original->vector2 = Vector2f(0.5f, -0.5f);
    original->rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    original->color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    original->color32 = ColorRGBA32(1, 2, 3, 4);
    original->matrix.m_Data[7] = 8;
    original->bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 3, 4));
    original->guid.data[3] = 42;
    original->hash = Hash128(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);
    original->streamingInfo.offset = 12;
    original->streamingInfo.path = "archive:/data.resS";
    original->blob = {1, 2, 3, 4, 5};
    const StoredForm form = StoreObject(*original);

    SerializeTestAllFields* copy = Create<SerializeTestAllFields>();
    EXPECT_GE(form.bytes.size(), ReadObjectTolerantly(form, *copy));
    EXPECT_EQ(target, copy->pointer);
    EXPECT_EQ(form.bytes, StoreObject(*copy).bytes);

    DestroySingleObject(copy);
    DestroySingleObject(original);
    DestroySingleObject(target);
}

TEST_F(SafeBinaryReadTest, OtherByteOrderSwapsEveryValueButSingleBytes)
{
    MixedWidths shape;
    const TypeTree tree = Store(shape).tree;

    // The values as a big-endian writer lays them out.
    std::vector<uint8_t> bytes;
    auto big = [&](auto value) {
        serialize_detail::SwapEndianBytes(value);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(value));
    };
    auto pad = [&] { bytes.resize((bytes.size() + 3) & ~size_t(3), 0); };
    big(uint8_t(0x7F));
    pad();
    big(int16_t(0x1234));
    pad();
    big(int32_t(0x01020304));
    big(1.5f);
    big(-2.25);
    big(int32_t(2));
    big(int32_t(-9));
    big(int32_t(70000));
    big(int32_t(3));
    bytes.insert(bytes.end(), {'a', 'b', 'c'});
    pad();
    big(int16_t(-2));
    pad();
    big(int32_t(4));
    bytes.insert(bytes.end(), {'r', 'e', 's', 'S'});
    big(uint64_t(0x0102030405060708ull));
    big(uint64_t(123456789012ull));

    MixedWidthsReader read;
    bool outOfBounds = true;
    ReadTolerantly(
        tree, bytes, [&](SafeBinaryRead& t) { t.Transfer(read, "Base"); }, kTransferSwapEndianess, &outOfBounds);
    EXPECT_FALSE(outOfBounds);
    EXPECT_EQ(0x7F, read.byte);
    EXPECT_EQ(0x1234, read.shortValue);
    EXPECT_EQ(0x01020304, read.intValue);
    EXPECT_EQ(1.5f, read.floatValue);
    EXPECT_EQ(-2.25, read.doubleValue);
    ASSERT_EQ(2u, read.numbers.size());
    EXPECT_EQ(-9, read.numbers[0]);
    EXPECT_EQ(70000, read.numbers[1]);
    EXPECT_EQ(core::string("abc"), read.text);
    EXPECT_EQ(-2, read.narrow);
    EXPECT_EQ(-2, read.widened);
    // A resource range stored big-endian reads back the same offset and size.
    EXPECT_EQ(core::string("resS"), read.resource.m_Source);
    EXPECT_EQ(0x0102030405060708ull, read.resource.m_Offset);
    EXPECT_EQ(123456789012ull, read.resource.m_Size);
}

TEST_F(SafeBinaryReadTest, CorruptCountsAreReportedOnceAndLeaveTheContainerEmpty)
{
    Holder<dynamic_array<int32_t>> ints;
    ints.v = {1, 2, 3};
    Holder<core::string> text;
    text.v = "kept?";
    Holder<std::vector<core::string>> strings;
    strings.v = {core::string("x")};
    Holder<std::map<int32_t, int32_t>> map;
    map.v = {{1, 2}};
    struct Case
    {
        const char* what;
        std::function<size_t()> read; // the container's size afterwards
    };
    const Case cases[] = {
        {"huge int array", [&] { return SizeAfterReadingCount(0x7FFFFFFF, ints); }},
        {"negative int array", [&] { return SizeAfterReadingCount(-1, ints); }},
        {"negative string", [&] { return SizeAfterReadingCount(-5, text); }},
        {"strings beyond the data", [&] { return SizeAfterReadingCount(4, strings); }},
        {"huge map", [&] { return SizeAfterReadingCount(0x40000000, map); }},
    };
    for (const Case& c : cases)
    {
        TestConsoleCapture capture;
        EXPECT_EQ(0u, c.read()) << c.what;
        EXPECT_EQ(1u, CountOf(capture.GetText(), kCorrupted)) << c.what;
    }

    // Typeless data: the stored count is refused before the owner sizes a buffer.
    TypelessBlock block;
    StoredForm form = Store(block);
    form.bytes.clear();
    AppendInt32(form.bytes, 0x7FFFFFF0);
    form.bytes.resize(16, 0);
    TestConsoleCapture capture;
    ReadTolerantly(form, block);
    EXPECT_EQ(0, block.size);
    EXPECT_EQ(1u, CountOf(capture.GetText(), kCorrupted));
}

TEST_F(SafeBinaryReadTest, SkippingStopsAtTheObjectsEnd)
{
    // Finding "after" skips the array in front of it, whose stored count is far larger than the
    // data: the skip ends at the object's end instead of running through the count.
    ArrayThenField<core::string> words;
    StoredForm form = Store(words);
    form.bytes.clear();
    AppendInt32(form.bytes, 0x7FFFFFFF);
    form.bytes.resize(12, 0);
    TestConsoleCapture capture;
    EXPECT_EQ(0, ReadAfter(form.tree, form.bytes, 5));
    EXPECT_EQ(1u, CountOf(capture.GetText(), kCorrupted));

    // Variable-sized elements that take no bytes: the rest of the count is not walked one by one.
    ArrayThenField<NoFields> empty;
    form = Store(empty);
    form.tree.GetNode(Find(form.tree, {"items", "Array", "data"}).GetNodeIndex()).m_ByteSize = -1;
    form.bytes.clear();
    AppendInt32(form.bytes, 0x7FFFFFFF);
    AppendInt32(form.bytes, 31);
    EXPECT_EQ(31, ReadAfter(form.tree, form.bytes, 5));
}

namespace
{
// Elements whose fields are stored in one order and read in the reverse one: the middle field is
// found by the search from the first child, over the position the first search found for it.
template<bool Reversed, typename Text>
struct Triple
{
    static constexpr const char* kSerializedTypeName = "SafeReadTriple";
    Text text{};
    int32_t number = 0;
    int32_t last = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (Reversed)
        {
            transfer.Transfer(last, "last");
            transfer.Transfer(number, "number");
            transfer.Transfer(text, "text");
        }
        else
        {
            transfer.Transfer(text, "text");
            transfer.Transfer(number, "number");
            transfer.Transfer(last, "last");
        }
    }
};

template<bool Reversed, typename Text>
struct TripleList
{
    static constexpr const char* kSerializedTypeName = "SafeReadTripleList";
    dynamic_array<Triple<Reversed, Text>> items;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(items, "items");
    }
};

// Stores one list per entry of texts, then reads every list back in reverse field order with one
// reader: each element, and each object, has positions of its own.
template<typename Text>
void ExpectReversedElementsRead(const std::vector<std::vector<Text>>& lists)
{
    SafeBinaryRead transfer;
    for (const std::vector<Text>& texts : lists)
    {
        TripleList<false, Text> stored;
        for (size_t i = 0; i < texts.size(); ++i)
            stored.items.push_back(Triple<false, Text>{texts[i], static_cast<int32_t>(100 + i), static_cast<int32_t>(200 + i)});
        const StoredForm form = Store(stored);
        ByteStream stream(form.bytes);
        transfer.Prepare(form.tree.Root(), 0, form.bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc)
            .Open(stream.Source(), 0, form.bytes.size());
        TripleList<true, Text> read;
        transfer.Transfer(read, "Base");
        transfer.GetCachedReader().Close();
        ASSERT_EQ(texts.size(), read.items.size());
        for (size_t i = 0; i < texts.size(); ++i)
        {
            EXPECT_EQ(texts[i], read.items[i].text) << i;
            EXPECT_EQ(static_cast<int32_t>(100 + i), read.items[i].number) << i;
            EXPECT_EQ(static_cast<int32_t>(200 + i), read.items[i].last) << i;
        }
    }
}
}

TEST_F(SafeBinaryReadTest, FieldsOutOfStoredOrderAreReadAtEveryElementsOwnPosition)
{
    // Variable-sized elements (each found by its own lookup), then fixed-size ones (read by index).
    ExpectReversedElementsRead<core::string>(
        {{core::string("a"), core::string(""), core::string("a text longer than the inline buffer")}, {core::string("other lengths")}});
    ExpectReversedElementsRead<int32_t>({{7, -8, 9}, {1, 2}});
}

// Arrays as elements of an array: each inner array places its own elements, and the outer one goes
// on with the next element after an inner one closes.
TEST_F(SafeBinaryReadTest, ArraysInsideArrayElementsPlaceTheirOwnElements)
{
    Holder<std::vector<std::vector<core::string>>> texts;
    texts.v = {{core::string("a"), core::string("bb")}, {}, {core::string("a text longer than the inline buffer"), core::string("")}};
    Holder<std::vector<std::vector<core::string>>> readTexts;
    ReadTolerantly(Store(texts), readTexts);
    EXPECT_EQ(texts.v, readTexts.v);

    Holder<dynamic_array<dynamic_array<int32_t>>> numbers;
    numbers.v.resize_initialized(3);
    numbers.v[0] = {1, 2, 3};
    numbers.v[2] = {-4};
    Holder<dynamic_array<dynamic_array<int32_t>>> readNumbers;
    ReadTolerantly(Store(numbers), readNumbers);
    ASSERT_EQ(3u, readNumbers.v.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(std::equal(numbers.v[i].begin(), numbers.v[i].end(), readNumbers.v[i].begin(), readNumbers.v[i].end())) << i;
}
