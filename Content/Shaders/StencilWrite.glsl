// The stencil-marking draw of light and probe volumes: only its stencil operations matter; colour
// writes are off.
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
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(0.0);
}
#endif
