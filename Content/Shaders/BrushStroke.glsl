#version 300 es
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out mediump vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in mediump vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
uniform mediump sampler2D _MainTex;
uniform mediump vec4 _Color;
void main()
{
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0 * _Color;
}
#endif
