// The fixture's six-sided sky: each pass draws its face of the sky cube in a colour of its own,
// (pass / 5, 1 - pass / 5, 0.5).
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp float f = float(SKY_FACE) / 5.0;
    SV_Target0 = vec4(f, 1.0 - f, 0.5, 1.0);
}
#endif
