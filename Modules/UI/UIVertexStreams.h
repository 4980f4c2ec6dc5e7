#pragma once
// The UI vertex record and its per-attribute streams: splitting records into eight attribute
// lists, the matching index list, and gathering records back by index. The script calls hand the
// core library's growable lists of value elements to these functions. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

namespace UI
{
// The managed record, field for field: position, normal, tangent, colour, uv0 to uv3.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    Vector4f tangent;
    ColorRGBA32 color;
    Vector2f uv[4];
};
static_assert(sizeof(UIVertex) == 76, "the managed record is 76 bytes");

// The eight attribute lists in the scripts' argument order.
struct UIVertexStreamLists
{
    ScriptingObjectPtr positions;
    ScriptingObjectPtr colors;
    ScriptingObjectPtr uv[4];
    ScriptingObjectPtr normals;
    ScriptingObjectPtr tangents;
};

// Each attribute list's contents become the matching field of every record, in record order.
void SplitUIVertexStreams(ScriptingObjectPtr vertices, const UIVertexStreamLists& streams);
// The index list's contents become 0, 1, ..., record count - 1.
void SplitIndicesStreams(ScriptingObjectPtr vertices, ScriptingObjectPtr indices);
// The target list's contents become one record per index, in index order, gathered from the
// attribute lists at that index.
void CreateUIVertexStream(ScriptingObjectPtr vertices, const UIVertexStreamLists& streams, ScriptingObjectPtr indices);
} // namespace UI
