#version 300 es
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
// The sprite renderer's flip: (1, 1) unflipped, -1 on a flipped axis.
uniform highp vec4 _Flip;
uniform mediump vec4 _RendererColor;
uniform mediump vec4 _Color;
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out mediump vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 position = vec4(in_POSITION0.xy * _Flip.xy, in_POSITION0.zw);
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * position);
    vs_COLOR0 = in_COLOR0 * _Color * _RendererColor;
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump sampler2D _MainTex;
in mediump vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0;
}
#endif
