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
