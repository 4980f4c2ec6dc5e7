// The fixture's Meta pass: each vertex at its lightmap coordinates (the first texture coordinates
// scaled and offset by the object's realtime lightmap rectangle) over the unit square, the
// material's albedo or emission colour as the fragment control selects it.
#ifdef VERTEX
uniform highp mat4 vuzad_MatrixVP;
uniform highp vec4 vuzad_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
void main()
{
    highp vec2 uv = in_TEXCOORD0 * vuzad_DynamicLightmapST.xy + vuzad_DynamicLightmapST.zw;
    gl_Position = vuzad_MatrixVP * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _Color;
uniform highp vec4 _EmissionColor;
uniform highp vec4 vuzad_MetaFragmentControl;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    if (vuzad_MetaFragmentControl.x > 0.0)
        SV_Target0 = _Color;
    else if (vuzad_MetaFragmentControl.y > 0.0)
        SV_Target0 = _EmissionColor;
    else
        SV_Target0 = vec4(0.0);
}
#endif
