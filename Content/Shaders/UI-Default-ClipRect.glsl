#version 300 es
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
uniform mediump vec4 _Color;
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out mediump vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
out highp vec4 vs_WORLDPOSITION;
void main()
{
    vs_WORLDPOSITION = in_POSITION0;
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
    vs_COLOR0 = in_COLOR0 * _Color;
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump sampler2D _MainTex;
uniform mediump vec4 _TextureSampleAdd;
// The clip rectangle in the canvas's space: (min x, min y, max x, max y).
uniform highp vec4 _ClipRect;
in mediump vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec4 vs_WORLDPOSITION;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec2 inside = step(_ClipRect.xy, vs_WORLDPOSITION.xy) * step(vs_WORLDPOSITION.xy, _ClipRect.zw);
    mediump vec4 color = (texture(_MainTex, vs_TEXCOORD0) + _TextureSampleAdd) * vs_COLOR0;
    color.a *= inside.x * inside.y;
    SV_Target0 = color;
}
#endif
