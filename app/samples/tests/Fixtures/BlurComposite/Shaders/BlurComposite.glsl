// The blur-composite effect's four passes: 0 lays a quarter of the sharp image over three
// quarters of the blurred copy (_Parameter.z and .w), 1 copies the image into the smaller work
// target through bilinear filtering, 2 blurs across and 3 down with the weights 1/4, 1/2, 1/4 at
// _Parameter.x texels apart.
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _Blurred;
uniform highp vec4 _Parameter;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
#if defined(DOWNSAMPLE)
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0);
#elif defined(ACROSS) || defined(DOWN)
#ifdef ACROSS
    highp vec2 step = vec2(_MainTex_TexelSize.x * _Parameter.x, 0.0);
#else
    highp vec2 step = vec2(0.0, _MainTex_TexelSize.y * _Parameter.x);
#endif
    SV_Target0 = 0.25 * texture(_MainTex, vs_TEXCOORD0 - step) + 0.5 * texture(_MainTex, vs_TEXCOORD0) + 0.25 * texture(_MainTex, vs_TEXCOORD0 + step);
#else
    SV_Target0 = _Parameter.z * texture(_MainTex, vs_TEXCOORD0) + _Parameter.w * texture(_Blurred, vs_TEXCOORD0);
#endif
}
#endif
