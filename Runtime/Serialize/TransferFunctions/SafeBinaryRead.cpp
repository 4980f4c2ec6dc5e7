#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include <climits>
#include <map>
#include <utility>
#include "Runtime/Core/Containers/CommonStringTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr size_t kReservedDepth = 64;

typedef std::map<std::pair<const char*, const char*>, ConversionFunction, CompareFieldNames> ConverterTable;
RuntimeStatic<ConverterTable> s_Converters(kMemSerialization, 16, "Serialization", "SafeBinaryReadConverters");
ClassIDToTypeFunction s_ClassIDToType = nullptr;

// A node whose stored bytes are one fixed-size piece: known size, no alignment at or below it.
bool IsFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & (kMetaAlignAfter | kMetaChildAligns)) == 0;
}

// ---------------------------------------------------------------------------------------------
// Conversions. Each reads the stored value with the stored type's width at the current field's
// position (reversed for the other byte order) and stores it as the expected type.

// Stored "bool" is read as its byte, so that a value other than 0 and 1 is carried as it is.
template<typename T>
using StoredRepresentation = std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>;

template<typename Stored, typename Expected>
bool ConvertNumber(void* data, SafeBinaryRead& transfer)
{
    StoredRepresentation<Stored> stored{};
    transfer.ReadStoredValue(stored);
    if constexpr (std::is_same_v<Expected, bool>)
        *static_cast<bool*>(data) = stored != 0;
    else
        *static_cast<Expected*>(data) = static_cast<Expected>(stored);
    return true;
}

// A stored class ID; all bits set gives no class.
template<typename Stored>
bool ConvertClassID(void* data, SafeBinaryRead& transfer)
{
    Stored stored{};
    transfer.ReadStoredValue(stored);
    typedef std::make_unsigned_t<Stored> Bits;
    const ClassType* type = nullptr;
    if (static_cast<Bits>(stored) != static_cast<Bits>(~Bits(0)) && s_ClassIDToType != nullptr)
        type = s_ClassIDToType(static_cast<int32_t>(stored));
    *static_cast<const ClassType**>(data) = type;
    return true;
}

// The type names as this system's type trees name them.
template<typename T>
const char* Name()
{
    return SerializeTraits<T>::GetTypeString();
}

template<typename Stored, typename... Expected>
void RegisterConversionsInto()
{
    (SafeBinaryRead::RegisterConverter(Name<Stored>(), Name<Expected>(), &ConvertNumber<Stored, Expected>), ...);
}

// One stored integer type into every integer type, in the table's order.
template<typename Stored>
void RegisterIntegerRow()
{
    RegisterConversionsInto<Stored, uint64_t, int64_t, int32_t, uint32_t, uint16_t, int16_t, uint8_t, int8_t, bool>();
}
}

// ---------------------------------------------------------------------------------------------

SafeBinaryRead::SafeBinaryRead()
    : TransferBase(kNoTransferInstructionFlags, kMemSerialization)
    , m_PositionStack(kMemSerialization)
    , m_PositionInArrayStack(kMemSerialization)
    , m_ChildPositions(kMemSerialization)
{
    m_PositionStack.reserve(kReservedDepth);
    m_PositionInArrayStack.reserve(kReservedDepth);
}

CachedReader& SafeBinaryRead::Prepare(TypeTreeIterator storedRoot, size_t position, size_t size, int32_t options, MemLabelId label)
{
    m_Flags = options;
    m_MemLabel = label;
    m_OldBaseType = storedRoot;
    m_BaseBytePosition = position;
    m_BaseByteSize = size;
    m_PositionStack.clear();
    m_PositionInArrayStack.clear();
    m_CurrentStackInfo = nullptr;
    m_CurrentPositionInArray = nullptr;
    m_DidReadLastField = false;
    if (!storedRoot.IsNull() && m_ChildPositions.size() < storedRoot.GetTreeNodeCount())
        m_ChildPositions.resize_initialized(storedRoot.GetTreeNodeCount());
    return m_Cache;
}

void SafeBinaryRead::ForgetChildPositions()
{
    for (ChildPosition& known : m_ChildPositions)
        known.visit = 0;
    m_LastVisit = 1;
}

inline void SafeBinaryRead::SkipStoredArray(const TypeTreeIterator& node, size_t& position)
{
    const size_t end = ObjectEnd();
    const TypeTreeIterator size = node.Children();
    const TypeTreeIterator element = size.IsNull() ? size : size.Next();
    int32_t count = 0;
    ReadValueAt(count, position);
    position += 4;
    if (count > 0 && !element.IsNull())
    {
        const TypeTreeNode& elementNode = element.GetNode();
        if (IsFixedSize(elementNode))
            position += static_cast<size_t>(count) * static_cast<size_t>(elementNode.m_ByteSize);
        else
            for (int32_t i = 0; i < count && position <= end; ++i)
            {
                const size_t before = position;
                SkipStoredNode(element, position);
                // An element that takes no bytes here takes none at the next one either.
                if (position == before)
                    break;
            }
    }
    if ((node.GetNode().m_MetaFlag & kMetaAlignAfter) != 0)
        position = (position + 3) & ~static_cast<size_t>(3);
}

void SafeBinaryRead::SkipStoredNode(const TypeTreeIterator& node, size_t& position)
{
    const size_t end = ObjectEnd();
    if (position > end)
        return;
    const TypeTreeNode& stored = node.GetNode();
    if (StepOverSized(stored, position))
        return;
    if (stored.IsArray())
    {
        SkipStoredArray(node, position);
        return;
    }
    // Children of a stored size, and arrays (a string's characters), are stepped over here.
    for (TypeTreeIterator child = node.Children(); !child.IsNull() && position <= end; child = child.Next())
    {
        const TypeTreeNode& childNode = child.GetNode();
        if (StepOverSized(childNode, position))
            continue;
        if (childNode.IsArray())
            SkipStoredArray(child, position);
        else
            SkipStoredNode(child, position);
    }
    if ((stored.m_MetaFlag & kMetaAlignAfter) != 0)
        position = (position + 3) & ~static_cast<size_t>(3);
}

inline SafeBinaryRead::ChildAt SafeBinaryRead::FindChildFromCursor(StackedInfo& info, const char* name)
{
    size_t position = info.cachedBytePosition;
    for (int32_t index = info.cachedIndex; index >= 0;)
    {
        const TypeTreeIterator child = info.type.AtIndex(index);
        if (SameName(child.Name(), name))
            return ChildAt{index, position};
        const TypeTreeIterator next = child.Next();
        // Nodes of a stored size, the usual case, are stepped over here. Past a node of measured
        // size the next child's start is kept for a later search from the first child.
        if (!StepOverSized(child.GetNode(), position))
        {
            // Skipped through a copy: the position itself, never passed by reference, stays in
            // a register for the stepping above.
            size_t measured = position;
            SkipStoredNode(child, measured);
            position = measured;
            if (!next.IsNull())
                RememberChild(next, info, position);
        }
        index = next.IsNull() ? -1 : next.GetNodeIndex();
    }
    return ChildAt{-1, position};
}

SafeBinaryRead::ChildAt SafeBinaryRead::FindChildFromFirst(StackedInfo& info, const char* name)
{
    // From the first child again, accepting the field's former names as well.
    const TransferNameConversions::OldNames* oldNames = TransferNameConversions::Get().Find(info.currentTypeName, name);
    const int32_t first = FirstChildIndex(info.type);
    if (oldNames == nullptr && info.cachedIndex == first)
        return ChildAt{-1, 0};
    // Children of a stored size are stepped over by it, others by the next child's start when an
    // earlier search reached it; once the data ran out every read gives zeros, so positions are
    // measured again as the walk goes.
    const bool useKnown = !m_Cache.IsOutOfBounds();
    size_t position = info.bytePosition;
    for (int32_t index = first; index >= 0;)
    {
        const TypeTreeIterator child = info.type.AtIndex(index);
        const char* storedName = child.Name();
        if (SameName(storedName, name) || (oldNames != nullptr && oldNames->count(storedName) != 0))
            return ChildAt{index, position};
        const TypeTreeIterator next = child.Next();
        if (!StepOverSized(child.GetNode(), position) && (!useKnown || next.IsNull() || !KnownChild(next, info.visit, position)))
        {
            SkipStoredNode(child, position);
            if (!next.IsNull())
                RememberChild(next, info, position);
        }
        index = next.IsNull() ? -1 : next.GetNodeIndex();
    }
    return ChildAt{-1, position};
}

inline size_t SafeBinaryRead::ElementPosition(const TypeTreeIterator& element, size_t elementZero)
{
    ArrayPositionInfo& array = *m_CurrentPositionInArray;
    const int32_t index = array.arrayPosition++;
    const TypeTreeNode& node = element.GetNode();
    if (IsFixedSize(node))
        return elementZero + static_cast<size_t>(index) * static_cast<size_t>(node.m_ByteSize);

    // Variable-sized elements: continue from the last element reached when it lies before this one.
    size_t position = elementZero;
    int32_t at = 0;
    if (array.cachedArrayPosition <= index)
    {
        position = array.cachedBytePosition;
        at = array.cachedArrayPosition;
    }
    for (const size_t end = ObjectEnd(); at < index && position <= end; ++at)
        SkipStoredNode(element, position);
    array.cachedArrayPosition = index;
    array.cachedBytePosition = position;
    return position;
}

inline bool SafeBinaryRead::LookUpChild(const char* name, TypeTreeIterator& found, size_t& position)
{
    StackedInfo& parent = *m_CurrentStackInfo;
    ChildAt child = FindChildFromCursor(parent, name);
    if (child.index < 0)
    {
        child = FindChildFromFirst(parent, name);
        if (child.index < 0)
            return false;
    }
    parent.cachedIndex = child.index;
    parent.cachedBytePosition = child.position;
    found = parent.type.AtIndex(child.index);
    position = child.position;

    // The element of an open array (a child other than its count, the first): the found node
    // describes every element, position is element 0's.
    if (parent.holdsElements && found.GetNodeIndex() != parent.type.GetNodeIndex() + 1)
        position = ElementPosition(found, position);
    return true;
}

bool SafeBinaryRead::LookUpValue(const char* name, const char* typeName, void* data, size_t& position)
{
    m_DidReadLastField = false;
    TypeTreeIterator found;
    if (!LookUpChild(name, found, position))
        return false;
    if (SameName(found.Type(), typeName))
    {
        m_DidReadLastField = true;
        return true;
    }
    PushStackedInfo(found, typeName, position);
    if (ConversionFunction converter = FindConverter(found.Type(), typeName))
        converter(data, *this);
    EndTransfer();
    return false;
}

inline bool SafeBinaryRead::OpenField(const char* name, const char* typeName)
{
    if (m_CurrentStackInfo == nullptr)
    {
        // Without a stored tree nothing is stored.
        if (m_OldBaseType.IsNull())
            return false;
        if (!SameName(name, m_OldBaseType.Name()))
            ErrorString("name != m_OldBaseType.Name()");
        PushStackedInfo(m_OldBaseType, typeName, m_BaseBytePosition);
        return true;
    }
    TypeTreeIterator found;
    size_t position = 0;
    if (!LookUpChild(name, found, position))
        return false;
    PushStackedInfo(found, typeName, position);
    return true;
}

int SafeBinaryRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, bool allowTypeMismatch)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastField = false;

    // The root's type is not compared.
    const bool root = m_CurrentStackInfo == nullptr;
    if (!OpenField(name, typeName))
        return kNotFound;
    if (root)
        return kMatchesType;
    const TypeTreeIterator& found = m_CurrentStackInfo->type;
    const TypeTreeNode& node = found.GetNode();
    if (allowTypeMismatch || SameName(found.Type(), typeName))
        return IsFixedSize(node) ? kFastPathMatchesType : kMatchesType;
    if (converter != nullptr)
        *converter = FindConverter(found.Type(), typeName);
    return kNeedConversion;
}

inline bool SafeBinaryRead::CountFits(int32_t count, const TypeTreeIterator& element, size_t position)
{
    // The fewest bytes one stored element takes: a fixed size, or the count of the array a
    // variable-sized node holds.
    size_t minimum = 4;
    if (!element.IsNull() && element.GetNode().m_ByteSize >= 0)
        minimum = element.GetNode().m_ByteSize > 0 ? static_cast<size_t>(element.GetNode().m_ByteSize) : 1;
    // The reader's window is the object's data, so this also reports a count it cannot hold.
    m_Cache.SetPosition(position);
    return m_Cache.CanReadElements(count, minimum);
}

bool SafeBinaryRead::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    // Opened as BeginTransfer opens it; the type it is stored with does not matter here.
    m_DidReadLastField = false;
    if (!OpenField(name, typeName))
        return false;
    if (!m_CurrentStackInfo->type.GetNode().IsArray())
    {
        EndTransfer();
        m_DidReadLastField = false;
        return false;
    }

    // The count is read where the lookup found it, without an entry of its own; one stored with
    // another type is converted through an entry as every converted field is.
    m_DidReadLastField = false;
    TypeTreeIterator sizeNode;
    size_t elementZero = 0;
    if (LookUpChild(SizeName(), sizeNode, elementZero))
    {
        int32_t stored = count;
        if (SameName(sizeNode.Type(), kCommonString.Int))
            ReadValueAt(stored, elementZero);
        else
        {
            PushStackedInfo(sizeNode, kCommonString.Int, elementZero);
            if (ConversionFunction converter = FindConverter(sizeNode.Type(), kCommonString.Int))
                converter(&stored, *this);
            m_PositionStack.pop_back();
            m_CurrentStackInfo = &m_PositionStack.back();
        }
        m_DidReadLastField = true;
        const TypeTreeNode& size = sizeNode.GetNode();
        if (IsFixedSize(size))
            elementZero += static_cast<size_t>(size.m_ByteSize);
        else
            SkipStoredNode(sizeNode, elementZero);
        count = CountFits(stored, sizeNode.Next(), elementZero) ? stored : 0;
    }
    m_PositionInArrayStack.push_back(ArrayPositionInfo{0, static_cast<size_t>(-1), INT_MAX});
    m_CurrentPositionInArray = &m_PositionInArrayStack.back();
    m_CurrentStackInfo->holdsElements = true;
    return true;
}

int SafeBinaryRead::BeginElementsTransfer(const char* typeName, bool allowTypeMismatch, int32_t bulkSize, size_t& elementZero)
{
    m_DidReadLastField = false;
    TypeTreeIterator found;
    if (!LookUpChild(DataName(), found, elementZero))
        return kNotFound;
    const TypeTreeNode& node = found.GetNode();
    const bool matches = allowTypeMismatch || SameName(found.Type(), typeName);
    if (matches && IsFixedSize(node) && node.m_ByteSize == bulkSize)
        return kBulkElements;
    PushStackedInfo(found, typeName, elementZero);
    if (!matches)
        return kNeedConversion;
    return IsFixedSize(node) ? kFastPathMatchesType : kMatchesType;
}

void SafeBinaryRead::MoveToElement(int32_t index, size_t elementZero, int32_t elementSize)
{
    StackedInfo& element = *m_CurrentStackInfo;
    element.bytePosition = elementZero + static_cast<size_t>(index) * static_cast<size_t>(elementSize);
    element.cachedBytePosition = element.bytePosition;
    element.cachedIndex = FirstChildIndex(element.type);
    element.visit = 0;
    m_CurrentPositionInArray->arrayPosition = index + 1;
}

void SafeBinaryRead::ReadElementsInBulk(void* elements, size_t count, size_t elementSize, size_t elementZero)
{
    m_Cache.SetPosition(elementZero);
    m_Cache.ReadBytes(elements, count * elementSize);
    if (ConvertEndianess() && elementSize > 1)
    {
        char* element = static_cast<char*>(elements);
        for (size_t i = 0; i < count; ++i, element += elementSize)
            for (size_t a = 0, b = elementSize - 1; a < b; ++a, --b)
                std::swap(element[a], element[b]);
    }
    m_CurrentPositionInArray->arrayPosition = static_cast<int32_t>(count);
}

void SafeBinaryRead::SetVersion(int32_t version)
{
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->version = version;
}

bool SafeBinaryRead::IsCurrentVersion() const
{
    return m_CurrentStackInfo->type.GetNode().m_Version == m_CurrentStackInfo->version;
}

bool SafeBinaryRead::IsVersion(int32_t version) const
{
    return m_CurrentStackInfo->type.GetNode().m_Version == version;
}

bool SafeBinaryRead::IsVersionAtMost(int32_t version) const
{
    return m_CurrentStackInfo->type.GetNode().m_Version <= version;
}

void SafeBinaryRead::SetCurrentTypeName(const char* typeName)
{
    m_CurrentStackInfo->currentTypeName = typeName;
}

int32_t SafeBinaryRead::TransferTypelessData(int32_t, const char* name, int32_t)
{
    int32_t count = 0;
    if (!BeginArrayTransfer(name, "TypelessData", count))
        return 0;
    EndArrayTransfer();
    return count;
}

void SafeBinaryRead::TransferTypelessDataData(int32_t byteCount, void* buffer)
{
    // The reader stands right after the stored count.
    if (byteCount > 0 && buffer != nullptr)
        m_Cache.ReadBytes(buffer, static_cast<size_t>(byteCount));
}

void SafeBinaryRead::TransferStreamingInfo(const char* name, StreamingInfo& info)
{
    if (BeginTransfer(name, "StreamingInfo", nullptr, true) == kNotFound)
        return;
    info.Transfer(*this);
    EndTransfer();
}

// ---------------------------------------------------------------------------------------------
// The converter table

void SafeBinaryRead::RegisterConverter(const char* storedType, const char* expectedType, ConversionFunction converter)
{
    (*s_Converters)[std::make_pair(storedType, expectedType)] = converter;
}

ConversionFunction SafeBinaryRead::FindConverter(const char* storedType, const char* expectedType)
{
    const ConverterTable* table = s_Converters.GetIfCreated();
    if (table == nullptr)
        return nullptr;
    const auto found = table->find(std::make_pair(storedType, expectedType));
    return found != table->end() ? found->second : nullptr;
}

void SafeBinaryRead::ClearConverters()
{
    if (ConverterTable* table = s_Converters.GetIfCreated())
        table->clear();
    s_ClassIDToType = nullptr;
}

void RegisterAllowedTypeConversions(ClassIDToTypeFunction classIDToType)
{
    s_ClassIDToType = classIDToType;
    SafeBinaryRead::RegisterConverter(Name<float>(), Name<double>(), &ConvertNumber<float, double>);
    SafeBinaryRead::RegisterConverter(Name<double>(), Name<float>(), &ConvertNumber<double, float>);
    SafeBinaryRead::RegisterConverter(Name<int32_t>(), Name<float>(), &ConvertNumber<int32_t, float>);

    // Narrowing keeps the low bytes, widening sign-extends the signed stored types; into "bool",
    // non-zero is true.
    RegisterIntegerRow<uint64_t>();
    RegisterIntegerRow<int32_t>();
    RegisterIntegerRow<uint32_t>();
    RegisterIntegerRow<uint16_t>();
    RegisterIntegerRow<int16_t>();
    RegisterIntegerRow<uint8_t>();
    RegisterIntegerRow<int8_t>();
    RegisterIntegerRow<bool>();

    SafeBinaryRead::RegisterConverter(Name<int16_t>(), "Type*", &ConvertClassID<int16_t>);
    SafeBinaryRead::RegisterConverter(Name<uint16_t>(), "Type*", &ConvertClassID<uint16_t>);
    SafeBinaryRead::RegisterConverter(Name<int32_t>(), "Type*", &ConvertClassID<int32_t>);
    SafeBinaryRead::RegisterConverter(Name<uint32_t>(), "Type*", &ConvertClassID<uint32_t>);
}
