// The operations behind the mesh script functions and their internal-call bodies: creation,
// indices per sub-mesh, channel queries and channel arrays in and out.
#include "Runtime/Graphics/Mesh/MeshScriptBindings.h"

#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"

namespace
{
// Matters only for the colour channel, where any other value selects ColorRGBA32 elements.
constexpr int32_t kChannelTypeFloat = 0;

// The managed class and byte size of one element of a float channel of the dimension.
bool FloatElement(int32_t dimension, ScriptingClassPtr& elementClass, int32_t& size)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    switch (dimension)
    {
        case 4: elementClass = classes.Class(kCore_Vector4); break;
        case 3: elementClass = classes.Class(kCore_Vector3); break;
        case 2: elementClass = classes.Class(kCore_Vector2); break;
        default: return false;
    }
    // Four bytes per float component, so dimension 3 gives 12. An unsupported dimension has
    // already returned false, with both outputs left untouched.
    size = dimension * 4;
    return true;
}

// A count the array cannot hold is refused with an ArgumentException.
bool CountFitsArray(ScriptingArrayPtr array, int32_t count)
{
    // A null array counts as length 0. The count may be smaller than the array: with 4 elements,
    // counts 0 to 4 pass, while 5 and -1 raise.
    const int32_t length = array != nullptr ? ScriptingArrayGetLength(array) : 0;
    if (count < 0 || count > length)
    {
        RaiseArgumentException("The count %d is outside the array's %d elements.", count, length);
        return false;
    }
    return true;
}

// Gives the address of the array's own first element, not a copy. The index is 0, so the element
// size does not move the address, which lets a caller that does not know the element type pass 1.
const void* ArrayData(ScriptingArrayPtr array, int32_t elementSize)
{
    return array != nullptr ? ScriptingArrayElementAddress(array, 0, elementSize) : nullptr;
}
}

namespace MeshScripting
{
void CreateMesh(ScriptingObjectPtr managed)
{
    // The mesh gets its instance ID before anything else is done with it, and the managed object
    // is attached before AwakeFromLoad, so the mesh is already tied to its wrapper when it wakes.
    Mesh* mesh = VZ_NEW(Mesh, kMemBaseObject)(kMemBaseObject);
    mesh->AllocateAndRegisterInstanceID();
    mesh->Reset();
    AttachScriptingWrapper(mesh, managed);
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
}

std::vector<uint32_t> GetIndices(const Mesh& mesh, int32_t subMesh, bool applyBaseVertex)
{
    std::vector<uint32_t> indices;
    mesh.GetIndices(indices, subMesh, applyBaseVertex);
    return indices;
}

bool SetIndices(Mesh& mesh, int32_t subMesh, int32_t topology, const uint32_t* indices, uint32_t count, bool calculateBounds, int32_t baseVertex)
{
    // Sub-mesh -1 means the indices are for the whole mesh: the mesh is cut or grown to one
    // sub-mesh and the indices go into sub-mesh 0. Other values leave the sub-mesh count alone
    // here.
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1, true);
        subMesh = 0;
    }
    // The base vertex is converted modulo 2^32, so -1 is passed on as 4294967295.
    return mesh.SetIndices(indices, count, subMesh, topology, calculateBounds, static_cast<uint32_t>(baseVertex));
}

void PrintErrorCantAccessChannel(const Mesh& mesh, int32_t channel)
{
    VZ_REPORT_OBJECT(kModeError,
                     mesh.GetInstanceID(),
                     "Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)",
                     GetChannelMessageName(channel),
                     mesh.GetName());
}

bool HasChannel(const Mesh& mesh, int32_t channel)
{
    // The range test must come before the shift, because shifting by a negative or too large
    // amount is undefined. Channel 3, for example, tests mask bit 8.
    return channel >= 0 && channel < kVertexAttrCount && (mesh.GetChannelMask() & (1u << channel)) != 0;
}

// The array comes in untyped, and the channel decides which element type it is read as; colour
// also depends on channelType, and texture coordinates on dimension. The count is in elements, not
// bytes. Positions, normals and tangents ignore both channelType and dimension.
void SetArrayForChannel(Mesh& mesh, int32_t channel, int32_t channelType, int32_t dimension, const void* array, uint32_t count)
{
    if (channel == kVertexAttrPosition)
        mesh.SetVertices(static_cast<const Vector3f*>(array), count);
    else if (channel == kVertexAttrNormal)
        mesh.SetNormals(static_cast<const Vector3f*>(array), count);
    else if (channel == kVertexAttrTangent)
        mesh.SetTangents(static_cast<const Vector4f*>(array), count);
    else if (channel == kVertexAttrColor && channelType != kChannelTypeFloat)
        mesh.SetColors32(static_cast<const ColorRGBA32*>(array), count);
    else if (channel == kVertexAttrColor)
        mesh.SetColors(static_cast<const ColorRGBAf*>(array), count);
    else if (channel >= kVertexAttrTexCoord0 && channel <= kVertexAttrTexCoord7)
    {
        // Another dimension leaves the mesh unchanged without an error, unlike an unknown channel,
        // which is logged below.
        if (dimension >= 2 && dimension <= 4)
            mesh.SetUv(channel - kVertexAttrTexCoord0, static_cast<const float*>(array), dimension, count);
    }
    else
        ErrorStringObject("Mesh component setting not implemented", mesh.GetInstanceID());
}

// Builds a new managed array with one element per vertex and lets the mesh write straight into it.
// Colour is handled first because its element class follows channelType; the other channels are
// extracted as floats, with the class chosen by dimension. The result is null when the array could
// not be made or the request is not supported.
ScriptingArrayPtr GetAllocArrayFromChannel(const Mesh& mesh, int32_t channel, int32_t channelType, int32_t dimension)
{
    const int32_t count = static_cast<int32_t>(mesh.GetVertexCount());
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    if (channel == kVertexAttrColor)
    {
        if (channelType != kChannelTypeFloat)
        {
            ScriptingArrayPtr array = NewArrayOrRaise(classes.Class(kCore_Color32), sizeof(ColorRGBA32), count);
            if (array != nullptr)
                mesh.GetColors32(static_cast<ColorRGBA32*>(ScriptingArrayElementAddress(array, 0, sizeof(ColorRGBA32))));
            return array;
        }
        ScriptingArrayPtr array = NewArrayOrRaise(classes.Class(kCore_Color), sizeof(ColorRGBAf), count);
        if (array != nullptr)
            mesh.GetColors(static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(array, 0, sizeof(ColorRGBAf))));
        return array;
    }
    ScriptingClassPtr elementClass = nullptr;
    int32_t size = 0;
    // FloatElement runs last and fills elementClass and size for the allocation below. A bad
    // channel or a dimension such as 1 yields null with no exception raised here.
    if (channel < 0 || channel >= kVertexAttrCount || !FloatElement(dimension, elementClass, size))
        return nullptr;
    ScriptingArrayPtr array = NewArrayOrRaise(elementClass, size, count);
    // The requested format must match the array's element size: dimension 2 asks for two floats
    // per vertex, which fill the 8 bytes of a Vector2.
    if (array != nullptr)
        mesh.ExtractChannel(channel, {kChannelFormatFloat, static_cast<uint8_t>(dimension)}, ScriptingArrayElementAddress(array, 0, size));
    return array;
}
}

// ------------------------------------------------------------------------------------------
// Internal-call bodies

ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dim)
{
    // As in the other bodies below, a null mesh ends the call with a neutral result: null, false,
    // 0 or no action.
    const Mesh* mesh = SelfOrRaise<Mesh>(self);
    return mesh != nullptr ? MeshScripting::GetAllocArrayFromChannel(*mesh, channel, format, dim) : nullptr;
}

bool Mesh_HasChannel(ScriptingObjectPtr self, int32_t attr)
{
    const Mesh* mesh = SelfOrRaise<Mesh>(self);
    return mesh != nullptr && MeshScripting::HasChannel(*mesh, attr);
}

bool Mesh_get_canAccess(ScriptingObjectPtr self)
{
    const Mesh* mesh = SelfOrRaise<Mesh>(self);
    return mesh != nullptr && mesh->IsReadable();
}

int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    const Mesh* mesh = SelfOrRaise<Mesh>(self);
    return mesh != nullptr ? mesh->GetSubMeshCount() : 0;
}

ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, int32_t submesh, bool applyBaseVertex)
{
    const Mesh* mesh = SelfOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    const std::vector<uint32_t> indices = MeshScripting::GetIndices(*mesh, submesh, applyBaseVertex);
    ScriptingArrayPtr array = NewArrayOrRaise(GetCommonScriptingClasses().int32, sizeof(int32_t), int64_t(indices.size()));
    // Signed and unsigned 32-bit integers have the same size, so the indices can be copied as raw
    // bytes. An empty list still returns an array of length 0, but the copy is skipped because
    // there is no element 0 to address.
    if (array != nullptr && !indices.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(int32_t)), indices.data(), indices.size() * sizeof(uint32_t));
    return array;
}

void Mesh_ClearImpl(ScriptingObjectPtr self, bool keepVertexLayout)
{
    if (Mesh* mesh = SelfOrRaise<Mesh>(self))
        mesh->Clear(keepVertexLayout);
}

void Mesh_Internal_Create(ScriptingObjectPtr mono)
{
    MeshScripting::CreateMesh(mono);
}

void Mesh_PrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t ch)
{
    if (const Mesh* mesh = SelfOrRaise<Mesh>(self))
        MeshScripting::PrintErrorCantAccessChannel(*mesh, ch);
}

void Mesh_RecalculateBoundsImpl(ScriptingObjectPtr self)
{
    if (Mesh* mesh = SelfOrRaise<Mesh>(self))
        mesh->RecalculateBoundsAndNotify();
}

void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dim, ScriptingArrayPtr values, int32_t arraySize)
{
    Mesh* mesh = SelfOrRaise<Mesh>(self);
    // The count is checked against the array only when there is one; a null array goes on to the
    // setter as a null pointer.
    if (mesh == nullptr || (values != nullptr && !CountFitsArray(values, arraySize)))
        return;
    // A negative size gets this far only with a null array, as CountFitsArray refuses it
    // otherwise. It becomes 0 here, since a plain cast would turn -1 into 4294967295 elements.
    MeshScripting::SetArrayForChannel(*mesh, channel, format, dim, ArrayData(values, 1), static_cast<uint32_t>(arraySize < 0 ? 0 : arraySize));
}

bool Mesh_SetIndicesImpl(ScriptingObjectPtr self, int32_t submesh, int32_t topology, ScriptingArrayPtr indices, int32_t arraySize, bool calcBounds,
                         int32_t baseVertex)
{
    Mesh* mesh = SelfOrRaise<Mesh>(self);
    // False covers both a missing mesh and a refused count; otherwise the result is the mesh's own
    // answer.
    if (mesh == nullptr || (indices != nullptr && !CountFitsArray(indices, arraySize)))
        return false;
    // The managed elements are read in place as unsigned 32-bit indices, and a negative size
    // becomes 0 as in the channel setter above.
    return MeshScripting::SetIndices(*mesh,
                                     submesh,
                                     topology,
                                     static_cast<const uint32_t*>(ArrayData(indices, sizeof(uint32_t))),
                                     static_cast<uint32_t>(arraySize < 0 ? 0 : arraySize),
                                     calcBounds,
                                     baseVertex);
}
