// The fixture's unlit program: every pixel of the mesh in the material's colour.
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform mediump vec4 _Color;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(_Color.rgb, 1.0);
}
#endif
