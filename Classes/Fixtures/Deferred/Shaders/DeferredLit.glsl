// The deferred fixture's lit program: white albedo, the world normal and an emission of 0.1.
// FORWARDBASE lights it by the main directional light's N·L plus the emission; the DEFERRED
// variant writes the geometry buffer instead: albedo, no specular, the normal as n * 0.5 + 0.5,
// and the emission in the low-dynamic-range light buffer's encoding (exp2(-0.1)).
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 vs_NORMAL;
void main()
{
    highp vec4 world = vuzad_ObjectToWorld * in_POSITION0;
    vs_NORMAL = mat3(vuzad_ObjectToWorld) * in_NORMAL0;
    gl_Position = vuzad_MatrixVP * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
in highp vec3 vs_NORMAL;
layout(location = 0) out highp vec4 SV_Target0;
#ifdef DEFERRED_PASS
layout(location = 1) out highp vec4 SV_Target1;
layout(location = 2) out highp vec4 SV_Target2;
layout(location = 3) out highp vec4 SV_Target3;
#endif
void main()
{
    highp vec3 n = normalize(vs_NORMAL);
#ifdef DEFERRED_PASS
    SV_Target0 = vec4(1.0);
    SV_Target1 = vec4(0.0);
    SV_Target2 = vec4(n * 0.5 + 0.5, 1.0);
    SV_Target3 = vec4(vec3(exp2(-0.1)), 1.0);
#else
    SV_Target0 = vec4(_LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) + 0.1, 1.0);
#endif
}
#endif
