#pragma once
// GLSL ES 3.00 programs that tests of the OpenGL ES device draw with.

// The engine's own program text: one combined GLSL ES 3.00 source, the object matrix as four
// vectors, the view-projection matrix as a matrix, a colour from the vertices times _Color.
inline constexpr char kTestTriangleProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4vuzad_ObjectToWorld[4];
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
out mediump vec4 vs_COLOR0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4vuzad_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4vuzad_ObjectToWorld[1] * in_POSITION0.y +
                       hlslcc_mtx4x4vuzad_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4vuzad_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = vuzad_MatrixVP * world;
    vs_COLOR0 = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
in mediump vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0 * _Color;
}
#endif
)";

// A program with a geometry stage that takes triangles; its "#version 300 es" reads "320 es" on
// the OpenGL ES 3.2 level, where geometry stages exist.
inline constexpr char kTestGeometryProgram[] = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef GEOMETRY
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main()
{
    for (int i = 0; i < 3; ++i)
    {
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = vec4(1.0); }
#endif
)";

// A program with hull and domain stages over triangle patches of three vertices; like the
// geometry program it needs the OpenGL ES 3.2 level.
inline constexpr char kTestTessellationProgram[] = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef HULL
layout(vertices = 3) out;
void main()
{
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
    gl_TessLevelInner[0] = 1.0;
    gl_TessLevelOuter[0] = 1.0;
    gl_TessLevelOuter[1] = 1.0;
    gl_TessLevelOuter[2] = 1.0;
}
#endif
#ifdef DOMAIN
layout(triangles) in;
void main() { gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position + gl_TessCoord.z * gl_in[2].gl_Position; }
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = vec4(1.0); }
#endif
)";

// A program for the batch draw: per-draw placement and colour from one uniform block, a tint
// from an object block, and per-instance offsets from a third block of two entries.
inline constexpr char kTestBatchProgram[] = R"(#version 300 es
#ifdef VERTEX
layout(std140) uniform PerDraw { highp vec4 placement; mediump vec4 drawColor; };
layout(std140) uniform PerInstance { highp vec4 instanceOffsets[2]; };
in highp vec4 in_POSITION0;
out mediump vec4 vs_COLOR0;
void main()
{
    gl_Position = vec4(in_POSITION0.xy * placement.zw + placement.xy + instanceOffsets[gl_InstanceID].xy, 0.0, 1.0);
    vs_COLOR0 = drawColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(std140) uniform ObjectTint { mediump vec4 tint; };
in mediump vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0 * tint;
}
#endif
)";
