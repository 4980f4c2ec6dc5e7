// The vertex program of the deferred screen passes (lights, reflections, the final pass): the
// shape in clip space, also handed on so that the fragment can find its screen position.
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
out highp vec4 vs_SCREEN;
void main()
{
    highp vec4 clip = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
    gl_Position = clip;
    vs_SCREEN = clip;
}
#endif
