#version 300 es
// Update shader of a custom render texture: each zone of the batch is a quad (six procedural
// vertices) at its normalized centre and size, filled with _Color.
#ifdef VERTEX
uniform highp vec4 CustomRenderTextureCenters[16];
uniform highp vec4 CustomRenderTextureSizesAndRotations[16];
void main()
{
    const vec2 corners[6] = vec2[6](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5), vec2(0.5, -0.5), vec2(0.5, 0.5), vec2(-0.5, 0.5));
    int zone = gl_VertexID / 6;
    vec2 position = CustomRenderTextureCenters[zone].xy + corners[gl_VertexID % 6] * CustomRenderTextureSizesAndRotations[zone].xy;
    gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = _Color;
}
#endif
