#pragma once
// The tolerant reading kind: reads an object whose stored layout (its stored TypeTree) may differ
// from what the class's transfer function describes today. Every visited field is looked up by
// name (or a registered former name) among the stored children of the current node; its stored
// value is then read as it is, read through a conversion function when the stored type differs,
// or left alone when the field is absent. Positions come from the stored tree, so fields may have
// been added, removed, reordered, renamed or retyped, and the data may be in the other byte order
// (option kTransferSwapEndianess: every multi-byte value is reversed).
//
// Use, for one object whose data lies at [position, position + size) of a block source:
//
//     SafeBinaryRead read;
//     CachedReader& reader = read.Prepare(storedTree.Root(), position, size, options, object.GetMemoryLabel());
//     reader.Open(source, position, size);
//     object.VirtualRedirectTransfer(read);
//     const size_t consumed = reader.Close() - position;   // may be less than size, never more
//
// Searching starts at the child after the last one found, so reading in stored order costs one
// name comparison per field; arrays of variable-sized elements keep the last element's position,
// so reading them in order is linear too. Counts read from the data are bounded by the bytes the
// object has left, and skipping stops at the object's end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Core/Containers/CommonStringTable.h"
#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"

class SafeBinaryRead;
struct ClassType;

// Reads the stored value at the current field's position and stores it, converted, at data.
typedef bool (*ConversionFunction)(void* data, SafeBinaryRead& transfer);

// The class record a stored class ID names (a placeholder record for an unknown ID); the
// conversions into "Type*" fields ask it. Installed by the layer that owns the type registry.
typedef const ClassType* (*ClassIDToTypeFunction)(int32_t classID);

namespace serialize_detail
{
template<typename T>
void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "1, 2, 4 or 8 bytes");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t bits;
        memcpy(&bits, &value, 2);
        bits = __builtin_bswap16(bits);
        memcpy(&value, &bits, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        bits = __builtin_bswap32(bits);
        memcpy(&value, &bits, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t bits;
        memcpy(&bits, &value, 8);
        bits = __builtin_bswap64(bits);
        memcpy(&value, &bits, 8);
    }
}
}

class SafeBinaryRead : public TransferBase
{
public:
    // Answers of BeginTransfer.
    enum
    {
        kNeedConversion = -1,     // stored with another type: convert (or keep the value without a converter)
        kNotFound = 0,            // not stored: the field keeps its value; no EndTransfer
        kMatchesType = 1,         // stored with the expected type: read through its children or as a value
        kFastPathMatchesType = 2, // as 1, and its bytes are one fixed-size piece without alignment
    };

    SafeBinaryRead();
    SafeBinaryRead(const SafeBinaryRead&) = delete;
    SafeBinaryRead& operator=(const SafeBinaryRead&) = delete;

    // Sets the reader up for one object: the stored tree's root, where the object's data starts
    // in the stream and how many bytes it has. The caller opens the returned reader over
    // [position, position + size), runs the object's tolerant entry point and closes the reader.
    CachedReader& Prepare(TypeTreeIterator storedRoot, size_t position, size_t size, int32_t options, MemLabelId label);
    CachedReader& GetCachedReader() { return m_Cache; }

    static constexpr bool IsReading() { return true; }
    // Whether the stored data has the other byte order (callers that read values themselves swap them).
    bool ConvertEndianess() const { return (m_Flags & kTransferSwapEndianess) != 0; }

    // The entry of an object: the stored root "Base", then the class's transfer function. The
    // root's expected type is the class's registered name, so renames keyed by it apply.
    template<typename T>
    void TransferObject(T& object)
    {
        if (BeginTransfer("Base", object.GetClassType()->className, nullptr, true) == kNotFound)
            return;
        TransferredObjectScope named(*this, object);
        object.Transfer(*this);
        EndTransfer();
    }

    template<typename T>
    void Transfer(T& data, const char* name, int32_t metaFlags = kNoTransferFlags);

    // Looks name up under the current field; see the answers above. With a converter slot, a
    // type mismatch fills it with the registered conversion (null when there is none).
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, bool allowTypeMismatch);
    // Closes the field a non-zero BeginTransfer opened.
    void EndTransfer()
    {
        m_PositionStack.pop_back();
        m_CurrentStackInfo = m_PositionStack.empty() ? nullptr : &m_PositionStack.back();
        m_DidReadLastField = true;
    }
    // Opens the stored array name and reads its element count into count (left as it is when
    // the array stores none); false when the array is not stored. A count the object's remaining
    // bytes cannot hold is reported as corruption and becomes 0.
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count);
    // Closes the array a true BeginArrayTransfer opened; in line, as EndTransfer.
    void EndArrayTransfer()
    {
        m_PositionInArrayStack.pop_back();
        m_CurrentPositionInArray = m_PositionInArrayStack.empty() ? nullptr : &m_PositionInArrayStack.back();
        EndTransfer();
    }

    // The version the reading class expects for the current field.
    void SetVersion(int32_t version);
    // The stored version of the current field against the expected one, a given one, or a bound.
    bool IsCurrentVersion() const;
    bool IsVersion(int32_t version) const;
    bool IsVersionAtMost(int32_t version) const;
    // Replaces the expected type name of the current field (renames keyed by it then apply).
    void SetCurrentTypeName(const char* typeName);
    // Whether the last field visited was found and read (set by EndTransfer, cleared by BeginTransfer).
    bool LastFieldWasRead() const { return m_DidReadLastField; }

    // Positions come from the stored tree: alignment needs no action.
    void Align() {}

    // A basic value at the current field's position.
    template<typename T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t stored = 0;
            ReadStoredValue(stored);
            data = stored != 0;
        }
        else
            ReadStoredValue(data);
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, int32_t metaFlags = kNoTransferFlags);
    template<typename Container>
    void TransferSTLStyleMap(Container& data, int32_t metaFlags = kNoTransferFlags);

    // The stored byte count of the block name (0 when it is not stored); the owner sizes its
    // buffer before TransferTypelessDataData.
    int32_t TransferTypelessData(int32_t byteCount, const char* name, int32_t metaFlags = kNoTransferFlags);
    // Reads the bytes that follow the stored count.
    void TransferTypelessDataData(int32_t byteCount, void* buffer);
    void TransferStreamingInfo(const char* name, StreamingInfo& info);

    // The stored value of the current field's width T at its position, in machine byte order.
    template<typename T>
    void ReadStoredValue(T& value)
    {
        ReadValueAt(value, m_CurrentStackInfo->bytePosition);
    }
    // The stored node of the current field.
    const TypeTreeIterator& GetCurrentStoredNode() const { return m_CurrentStackInfo->type; }
    size_t GetCurrentBytePosition() const { return m_CurrentStackInfo->bytePosition; }

    // The converter table, keyed by (stored type name, expected type name) compared as strings.
    static void RegisterConverter(const char* storedType, const char* expectedType, ConversionFunction converter);
    static ConversionFunction FindConverter(const char* storedType, const char* expectedType);
    static void ClearConverters();

    // The names of an array's children as the common buffer has them: stored trees name them from
    // there, so the lookups of every array compare them by address.
    static const char* SizeName()
    {
        static const char* const name = CommonStringTable::Get().Find("size");
        return name;
    }
    static const char* DataName()
    {
        static const char* const name = CommonStringTable::Get().Find("data");
        return name;
    }
    // Names of the common buffer exist there once: two of them are equal only at the same address.
    static bool SameName(const char* a, const char* b)
    {
        if (a == b)
            return true;
        if (IsCommonString(a) && IsCommonString(b))
            return false;
        // Field names are short and mostly differ early: compared in place.
        for (; *a == *b; ++a, ++b)
            if (*a == '\0')
                return true;
        return false;
    }

private:
    // One open field.
    struct StackedInfo
    {
        StackedInfo(const TypeTreeIterator& node, const char* typeName, size_t position)
            : type(node)
            , currentTypeName(typeName)
            , bytePosition(position)
            , version(1)
            , cachedIndex(FirstChildIndex(node))
            , cachedBytePosition(position)
            , visit(0)
            , holdsElements(false)
        {
        }

        TypeTreeIterator type;       // the matched stored node
        const char* currentTypeName; // the expected type name
        size_t bytePosition;         // where the stored node's data starts
        int32_t version;             // the expected version
        int32_t cachedIndex;         // node index of the child where the next lookup starts, -1 none
        size_t cachedBytePosition;   // position of the node under the search cursor
        uint32_t visit;              // this placement of the node among all placements (see m_ChildPositions), 0 until needed
        bool holdsElements;          // an open array past its count: its other children are elements
    };
    // Where one child of a placed node starts, known from an earlier search under that placement.
    struct ChildPosition
    {
        uint32_t visit = 0; // the placement of the parent it belongs to; 0 is none
        size_t position = 0;
    };
    // The node index of node's first child, -1 when it has none.
    static int32_t FirstChildIndex(const TypeTreeIterator& node)
    {
        const TypeTreeIterator child = node.Children();
        return child.IsNull() ? -1 : child.GetNodeIndex();
    }
    // A child a search reached: its node index (-1 when none was found) and where its data starts.
    struct ChildAt
    {
        int32_t index;
        size_t position;
    };
    // One open array.
    struct ArrayPositionInfo
    {
        int32_t arrayPosition;       // the next element index
        size_t cachedBytePosition;   // position of the cached element
        int32_t cachedArrayPosition; // index of the cached element
    };

    template<typename T>
    void ReadValueAt(T& value, size_t position)
    {
        m_Cache.ReadAt(value, position);
        if (sizeof(T) > 1 && ConvertEndianess())
            serialize_detail::SwapEndianBytes(value);
    }
    // Steps 3 to 6 of a lookup under the current entry: finds name (or a former name) among its
    // stored children, moves its search cursor there and gives the found node and the position
    // of its data (of the current element, under an open array). False when it is not stored.
    // In line in each of its callers, all in SafeBinaryRead.cpp: every lookup passes here.
    [[gnu::always_inline]] inline bool LookUpChild(const char* name, TypeTreeIterator& found, size_t& position);
    // Opens the stored field name under the current entry (the stored root when none is open)
    // as an entry expecting typeName; false when it is not stored. In line in BeginTransfer and
    // BeginArrayTransfer.
    [[gnu::always_inline]] inline bool OpenField(const char* name, const char* typeName);
    // The lookup of a number: true when it is stored as typeName, position then being where it
    // lies. One stored with another type is converted into data here (when a conversion is
    // registered); false then, as when it is not stored.
    bool LookUpValue(const char* name, const char* typeName, void* data, size_t& position);
    // Inline: every field a lookup finds is pushed.
    void PushStackedInfo(const TypeTreeIterator& node, const char* typeName, size_t position)
    {
        m_CurrentStackInfo = &m_PositionStack.emplace_back(node, typeName, position);
    }
    // A stamp no placement of a node had before.
    uint32_t NextVisit()
    {
        if (++m_LastVisit == 0)
            ForgetChildPositions();
        return m_LastVisit;
    }
    // The stamps went round: every known position is forgotten and stamping starts again at 1.
    void ForgetChildPositions();
    // Records that child (under info's placement) starts at position. A placement is stamped
    // when it first records a child: most placements never do.
    void RememberChild(const TypeTreeIterator& child, StackedInfo& info, size_t position)
    {
        if (info.visit == 0)
            info.visit = NextVisit();
        m_ChildPositions[static_cast<size_t>(child.GetNodeIndex())] = ChildPosition{info.visit, position};
    }
    // The start of child under the placement visit when a search already reached it; an unstamped
    // placement knows none.
    bool KnownChild(const TypeTreeIterator& child, uint32_t visit, size_t& position) const
    {
        const ChildPosition& known = m_ChildPositions[static_cast<size_t>(child.GetNodeIndex())];
        if (visit == 0 || known.visit != visit)
            return false;
        position = known.position;
        return true;
    }
    // Advances position past the stored data of node; stops once position leaves the object.
    void SkipStoredNode(const TypeTreeIterator& node, size_t& position);
    // The same for an array node, with position inside the object.
    void SkipStoredArray(const TypeTreeIterator& node, size_t& position);
    // Steps position over node when the tree gives its stored size (no alignment inside it,
    // aligned after it when it asks); false, with position unchanged, when its data must be
    // measured. As SkipStoredNode, it stops once position leaves the object.
    bool StepOverSized(const TypeTreeNode& node, size_t& position) const
    {
        // One test for the usual node, one piece without any alignment.
        const bool plain = node.m_ByteSize >= 0 && (node.m_MetaFlag & (kMetaChildAligns | kMetaAlignAfter)) == 0;
        if (!plain && (node.m_ByteSize < 0 || (node.m_MetaFlag & kMetaChildAligns) != 0))
            return false;
        if (position <= ObjectEnd())
        {
            position += static_cast<size_t>(node.m_ByteSize);
            if (!plain)
                position = (position + 3) & ~static_cast<size_t>(3);
        }
        return true;
    }
    // Finds name among the children of info's node from its search cursor on; in line, as reading
    // in stored order finds every field this way. The searches walk node indices and give the
    // child back by value, so that the walk stays in registers.
    ChildAt FindChildFromCursor(StackedInfo& info, const char* name);
    // Finds name (or one of the former names registered for it) from the first child on.
    ChildAt FindChildFromFirst(StackedInfo& info, const char* name);
    // The position of the array element found as node under the current array.
    size_t ElementPosition(const TypeTreeIterator& element, size_t elementZero);
    // Whether count stored elements of node's type fit the object's bytes after position.
    bool CountFits(int32_t count, const TypeTreeIterator& element, size_t position);
    size_t ObjectEnd() const { return m_BaseBytePosition + m_BaseByteSize; }

    // The first lookup of an array's "data" element: BeginTransfer's answers, and kBulkElements,
    // with no field opened, for fixed-size elements of the expected type and of bulkSize bytes.
    // elementZero is where element 0 lies.
    enum
    {
        kBulkElements = 3
    };
    int BeginElementsTransfer(const char* typeName, bool allowTypeMismatch, int32_t bulkSize, size_t& elementZero);
    // Sets the open element field (on top) to element index of a fixed-size array element.
    void MoveToElement(int32_t index, size_t elementZero, int32_t elementSize);
    // Reads count values of elementSize bytes from elementZero on (swapped when the byte order differs).
    void ReadElementsInBulk(void* elements, size_t count, size_t elementSize, size_t elementZero);

    CachedReader m_Cache;
    size_t m_BaseBytePosition = 0;
    size_t m_BaseByteSize = 0;
    TypeTreeIterator m_OldBaseType;
    StackedInfo* m_CurrentStackInfo = nullptr;
    ArrayPositionInfo* m_CurrentPositionInArray = nullptr;
    dynamic_array<StackedInfo> m_PositionStack;
    dynamic_array<ArrayPositionInfo> m_PositionInArrayStack;
    // Per node of the stored tree, the start a search found under its parent's placement: a
    // search that starts again from the first child (fields read out of stored order) goes over
    // the children before it without measuring their data again.
    dynamic_array<ChildPosition> m_ChildPositions;
    uint32_t m_LastVisit = 0;
    bool m_DidReadLastField = false;
};

// Fills the converter table with the conversions between the integer types, the floating-point
// types and class records ("Type*", through classIDToType), in the order the table lists them.
void RegisterAllowedTypeConversions(ClassIDToTypeFunction classIDToType);

// ---------------------------------------------------------------------------------------------

template<typename T>
void SafeBinaryRead::Transfer(T& data, const char* name, int32_t)
{
    if constexpr (SerializeTraits<T>::kIsBasicType && std::is_arithmetic_v<T>)
    {
        // A number stored with its own type is read where the lookup found it; the entry
        // BeginTransfer would open and EndTransfer close again is left out. Basic kinds with
        // their own transfer (a class record stored as its ID) take the general path.
        if (m_CurrentStackInfo != nullptr)
        {
            size_t position = 0;
            if (!LookUpValue(name, SerializeTraits<T>::GetTypeString(), &data, position))
                return;
            if constexpr (std::is_same_v<T, bool>)
            {
                uint8_t stored = 0;
                ReadValueAt(stored, position);
                data = stored != 0;
            }
            else
                ReadValueAt(data, position);
            return;
        }
    }
    ConversionFunction converter;
    const int found = BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &converter, false);
    if (found == kNotFound)
        return;
    if (found > 0)
        SerializeTraits<T>::Transfer(data, *this);
    else if (converter != nullptr)
        converter(&data, *this);
    EndTransfer();
}

template<typename Container>
void SafeBinaryRead::TransferSTLStyleArray(Container& data, int32_t)
{
    typedef typename SerializeContainer<Container>::value_type Element;
    typedef SerializeTraits<Element> ElementTraits;
    // Element types of basic values and strings are compared; structures are matched by their fields.
    constexpr bool kCompareElementType = ElementTraits::kIsBasicType || std::is_same_v<Element, core::string>;

    int32_t count = static_cast<int32_t>(data.size());
    if (!BeginArrayTransfer(kCommonString.Array, kCommonString.Array, count))
        return;
    SerializeContainer<Container>::ResizeZeroed(data, static_cast<size_t>(count));
    if (count > 0)
    {
        Element* elements = SerializeContainer<Container>::Data(data);
        // Basic values stored with their own type and width are read in one piece.
        constexpr bool kBulk = ElementTraits::kIsBasicType && ElementTraits::kAllowTransferOptimization;
        size_t elementZero = 0;
        const int found = BeginElementsTransfer(
            ElementTraits::GetTypeString(), !kCompareElementType, kBulk ? static_cast<int32_t>(sizeof(Element)) : -1, elementZero);
        m_CurrentPositionInArray->arrayPosition = 0;
        if (found == kBulkElements)
            ReadElementsInBulk(elements, static_cast<size_t>(count), sizeof(Element), elementZero);
        else if (found == kFastPathMatchesType)
        {
            const int32_t elementSize = m_CurrentStackInfo->type.GetNode().m_ByteSize;
            for (int32_t i = 0; i < count; ++i)
            {
                MoveToElement(i, elementZero, elementSize);
                ElementTraits::Transfer(elements[i], *this);
            }
            EndTransfer();
        }
        else
        {
            if (found != kNotFound)
                EndTransfer();
            for (int32_t i = 0; i < count; ++i)
            {
                ConversionFunction converter;
                const int element = BeginTransfer(DataName(), ElementTraits::GetTypeString(), &converter, !kCompareElementType);
                if (element == kNotFound)
                    continue;
                if (element > 0)
                    ElementTraits::Transfer(elements[i], *this);
                else if (converter != nullptr)
                    converter(&elements[i], *this);
                EndTransfer();
            }
        }
    }
    EndArrayTransfer();
}

template<typename Container>
void SafeBinaryRead::TransferSTLStyleMap(Container& data, int32_t)
{
    typedef typename SerializeAssociative<Container>::value_type Element;
    int32_t count = static_cast<int32_t>(data.size());
    if (!BeginArrayTransfer(kCommonString.Array, kCommonString.Array, count))
        return;
    data.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        Element entry{};
        Transfer(entry, DataName());
        if (LastFieldWasRead())
            data.insert(std::move(entry));
    }
    EndArrayTransfer();
}
