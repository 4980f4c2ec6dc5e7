// The shadow fixture's lit program: the main directional light by N·L, darkened by the
// screen-space shadow mask under SHADOWS_SCREEN; SHADOW_CASTER draws the depth of a shadow caster,
// pushed away from the light by the depth bias and along its normal by the normal bias;
// DEFERRED_PASS writes the geometry buffer: white albedo, no specular, the normal as n * 0.5 + 0.5
// and no emission (exp2(-0) in the low-dynamic-range light buffer's encoding).
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
uniform highp vec4 vuzad_LightShadowBias;
uniform highp vec4 _WorldSpaceLightPos0;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 vs_NORMAL;
void main()
{
    highp vec4 world = vuzad_ObjectToWorld * in_POSITION0;
    vs_NORMAL = mat3(vuzad_ObjectToWorld) * in_NORMAL0;
#ifdef SHADOW_CASTER
    highp vec3 n = normalize(vs_NORMAL);
    highp float towards = length(_WorldSpaceLightPos0.xyz);
    highp float shadowCos = towards > 0.0 ? dot(n, _WorldSpaceLightPos0.xyz / towards) : 1.0;
    highp float shadowSine = sqrt(max(0.0, 1.0 - shadowCos * shadowCos));
    world.xyz -= n * (vuzad_LightShadowBias.z * shadowSine);
    highp vec4 clip = vuzad_MatrixVP * world;
    clip.z -= vuzad_LightShadowBias.x * clip.w;
    gl_Position = clip;
#else
    gl_Position = vuzad_MatrixVP * world;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 _ScreenParams;
uniform highp sampler2D _ShadowMapTexture;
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
    SV_Target3 = vec4(1.0);
#else
    highp vec3 c = _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
#ifdef SHADOWS_SCREEN
    c *= texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
#endif
    SV_Target0 = vec4(c, 1.0);
#endif
}
#endif
