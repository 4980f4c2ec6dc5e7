/*
 * Moves UI vertices between one list of whole records and separate lists per attribute, working
 * directly on the memory of managed lists. Each call first wraps its lists in ValueList views and
 * checks them all, then sizes the outputs, and only then takes the element pointers it copies
 * into. That order matters, because sizing can replace a list's backing array and leave earlier
 * pointers on the old one. Failures are raised as script exceptions and end the call early.
 */
#include "Modules/UI/UIVertexStreams.h"
#include <initializer_list>
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace UI
{
namespace
{
const char kNotAListMessage[] = "The vertex streams must be lists of their element types.";

// The offset counts bytes from the start of the object. The result refers to the field itself, so
// Resize can write the list's size and version through it.
int32_t& IntAt(ScriptingObjectPtr object, int32_t offset)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(object) + offset);
}

// A list of value elements of one size seen through its backing array. Invalid when the list is
// missing, the list layout is unknown or its elements are not of the expected size.
class ValueList
{
public:
    ValueList(ScriptingObjectPtr list, int32_t elementSize)
        : m_List(list)
        , m_ElementSize(elementSize)
    {
        // A missing list or an unknown layout returns before m_Items is set. Count, Elements and
        // Resize have no checks of their own, so they may be called only when IsValid is true.
        const ManagedListLayout& layout = GetManagedListLayout();
        if (list == nullptr || !layout.IsValid())
            return;
        // This is the address of the list's array field, not of the array, so Items() finds the
        // current array even after Resize has put in a new one.
        m_Items = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(list) + layout.itemsOffset);
        ScriptingArrayPtr items = Items();
        if (items == nullptr)
            return;
        m_ElementClass =
            ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(items))));
        // The test compares element sizes: a position list must have 12-byte elements, a colour
        // list 4-byte ones and a vertex list 76-byte ones.
        m_Valid = m_ElementClass != nullptr && ScriptingClassArrayElementSize(m_ElementClass) == elementSize;
    }

    bool IsValid() const { return m_Valid; }
    int32_t Count() const { return IntAt(m_List, GetManagedListLayout().sizeOffset); }
    template<typename T>
    T* Elements() const
    {
        // The pointer is good only until the list next grows.
        return static_cast<T*>(ScriptingArrayElementAddress(Items(), 0, m_ElementSize));
    }

    // Makes the list hold count elements (contents undefined until written), growing the backing
    // array only when it is too short; the list's version moves on as after any change. False,
    // with the list unchanged and System.OutOfMemoryException raised, when the array cannot be had.
    bool Resize(int32_t count)
    {
        const ManagedListLayout& layout = GetManagedListLayout();
        // The array's length is the capacity, while the list's size field says how many elements
        // count. With an array of 8 and a size of 3, a request for 6 keeps the array and one for
        // 10 gets a new array of 10. Old elements are not copied over, so the caller has to write
        // all count elements.
        if (ScriptingArrayGetLength(Items()) < count)
        {
            ScriptingArrayPtr grown = NewArrayOrRaise(m_ElementClass, m_ElementSize, count);
            if (grown == nullptr)
                return false;
            ScriptingStoreReference(m_Items, reinterpret_cast<ScriptingObjectPtr>(grown));
        }
        IntAt(m_List, layout.sizeOffset) = count;
        ++IntAt(m_List, layout.versionOffset);
        return true;
    }

private:
    ScriptingArrayPtr Items() const { return reinterpret_cast<ScriptingArrayPtr>(*m_Items); }

    ScriptingObjectPtr m_List = nullptr;
    ScriptingObjectPtr* m_Items = nullptr;
    ScriptingClassPtr m_ElementClass = nullptr;
    int32_t m_ElementSize = 0;
    bool m_Valid = false;
};

// False, with a pending argument exception, when any list of the call is unusable.
bool AllValid(std::initializer_list<bool> valid)
{
    for (bool v : valid)
        if (!v)
        {
            ScriptingRaiseException(CreateArgumentException("%s", kNotAListMessage));
            return false;
        }
    return true;
}

// The attribute lists of one call, checked together; invalid when any is.
struct StreamViews
{
    explicit StreamViews(const UIVertexStreamLists& lists)
        : positions(lists.positions, sizeof(Vector3f))
        , colors(lists.colors, sizeof(ColorRGBA32))
        , uv{ValueList(lists.uv[0], sizeof(Vector2f)),
             ValueList(lists.uv[1], sizeof(Vector2f)),
             ValueList(lists.uv[2], sizeof(Vector2f)),
             ValueList(lists.uv[3], sizeof(Vector2f))}
        , normals(lists.normals, sizeof(Vector3f))
        , tangents(lists.tangents, sizeof(Vector4f))
    {
    }

    bool IsValid() const
    {
        return positions.IsValid() && colors.IsValid() && uv[0].IsValid() && uv[1].IsValid() && uv[2].IsValid() && uv[3].IsValid() &&
               normals.IsValid() && tangents.IsValid();
    }

    ValueList positions;
    ValueList colors;
    ValueList uv[4];
    ValueList normals;
    ValueList tangents;
};
} // namespace

void SplitUIVertexStreams(ScriptingObjectPtr vertices, const UIVertexStreamLists& lists)
{
    ValueList records(vertices, sizeof(UIVertex));
    StreamViews streams(lists);
    if (!AllValid({records.IsValid(), streams.IsValid()}))
        return;
    const int32_t count = records.Count();
    ValueList* all[] = {
        &streams.positions, &streams.colors, &streams.uv[0], &streams.uv[1], &streams.uv[2], &streams.uv[3], &streams.normals, &streams.tangents};
    for (ValueList* list : all)
        if (!list->Resize(count))
            return;
    const UIVertex* source = records.Elements<UIVertex>();
    Vector3f* positions = streams.positions.Elements<Vector3f>();
    ColorRGBA32* colors = streams.colors.Elements<ColorRGBA32>();
    Vector2f* uv[4] = {streams.uv[0].Elements<Vector2f>(),
                       streams.uv[1].Elements<Vector2f>(),
                       streams.uv[2].Elements<Vector2f>(),
                       streams.uv[3].Elements<Vector2f>()};
    Vector3f* normals = streams.normals.Elements<Vector3f>();
    Vector4f* tangents = streams.tangents.Elements<Vector4f>();
    for (int32_t i = 0; i < count; ++i)
    {
        positions[i] = source[i].position;
        colors[i] = source[i].color;
        for (int32_t channel = 0; channel < 4; ++channel)
            uv[channel][i] = source[i].uv[channel];
        normals[i] = source[i].normal;
        tangents[i] = source[i].tangent;
    }
}

void SplitIndicesStreams(ScriptingObjectPtr vertices, ScriptingObjectPtr indices)
{
    ValueList records(vertices, sizeof(UIVertex));
    ValueList index(indices, sizeof(int32_t));
    if (!AllValid({records.IsValid(), index.IsValid()}))
        return;
    // Only the number of records matters here; their contents are not read. Three records give 0,
    // 1, 2, and an empty list empties the index list.
    const int32_t count = records.Count();
    if (!index.Resize(count))
        return;
    int32_t* values = index.Elements<int32_t>();
    for (int32_t i = 0; i < count; ++i)
        values[i] = i;
}

void CreateUIVertexStream(ScriptingObjectPtr vertices, const UIVertexStreamLists& lists, ScriptingObjectPtr indices)
{
    ValueList records(vertices, sizeof(UIVertex));
    StreamViews streams(lists);
    ValueList index(indices, sizeof(int32_t));
    if (!AllValid({records.IsValid(), streams.IsValid(), index.IsValid()}))
        return;
    // Every stream must reach every index; the shortest stream bounds them.
    int32_t vertexCount = streams.positions.Count();
    // Positions give the starting bound, so they are not in this array. With 4 entries in every
    // list but 3 in uv[2], vertexCount becomes 3 and index 3 is refused.
    const ValueList* all[] = {&streams.colors, &streams.uv[0], &streams.uv[1], &streams.uv[2], &streams.uv[3], &streams.normals, &streams.tangents};
    for (const ValueList* list : all)
        vertexCount = list->Count() < vertexCount ? list->Count() : vertexCount;
    const int32_t count = index.Count();
    // All indices are checked before the target is resized, so a bad one leaves the vertex list as
    // it was.
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t v = index.Elements<int32_t>()[i];
        if (v < 0 || v >= vertexCount)
        {
            ScriptingRaiseException(CreateArgumentException("Index %d at position %d is outside the %d vertices of the streams.", v, i, vertexCount));
            return;
        }
    }
    // Storage is read only after the target may have grown.
    if (!records.Resize(count))
        return;
    const int32_t* values = index.Elements<int32_t>();
    UIVertex* target = records.Elements<UIVertex>();
    const Vector3f* positions = streams.positions.Elements<Vector3f>();
    const ColorRGBA32* colors = streams.colors.Elements<ColorRGBA32>();
    const Vector3f* normals = streams.normals.Elements<Vector3f>();
    const Vector4f* tangents = streams.tangents.Elements<Vector4f>();
    for (int32_t i = 0; i < count; ++i)
    {
        // Several indices may name the same vertex, which is then copied into each of their
        // records: indices 0, 1, 2, 2, 1, 3 over 4 vertices give 6 records.
        const int32_t v = values[i];
        UIVertex& record = target[i];
        record.position = positions[v];
        record.normal = normals[v];
        record.tangent = tangents[v];
        record.color = colors[v];
        for (int32_t channel = 0; channel < 4; ++channel)
            record.uv[channel] = streams.uv[channel].Elements<Vector2f>()[v];
    }
}
} // namespace UI
