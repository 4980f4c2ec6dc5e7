// The deferred shading material. Pass 0 (LIGHT_PASS) draws one light over the pixels its volume
// covers: the albedo of geometry buffer 0 lit by the light's colour times N·L (the normal from
// geometry buffer 2, stored as n * 0.5 + 0.5). Without HDR the light buffer holds exp2(-light) and lights multiply
// into it, so the result is encoded here; with HDR the light is added as it is. Pass 1 (the final
// pass) decodes the low-dynamic-range light buffer into the camera target (-log2). Local lights
// are shaded by the directional term along their axis (no attenuation): only their volume differs.
// Under SHADOWS_SCREEN the light is attenuated by the red channel of its screen-space shadow mask
// (1 lit, 1 - strength in shadow). (The vertex program: DeferredScreenVertex.glsl.)
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp sampler2D _LightBuffer;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
#ifdef SHADOWS_SCREEN
uniform highp sampler2D _ShadowMapTexture;
#endif
in highp vec4 vs_SCREEN;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec2 uv = (vs_SCREEN.xy / vs_SCREEN.w) * 0.5 + 0.5;
#ifdef FINAL_PASS
    highp vec3 encoded = max(texture(_LightBuffer, uv).rgb, vec3(1.0 / 1024.0));
    SV_Target0 = vec4(-log2(encoded), 1.0);
#else
    highp vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    // Directional lights: N·L towards the light. Local lights are lit by the same term along
    // their forward axis; the engine draws them only over their volume.
    highp vec3 towards = -_LightDir.xyz;
    highp float attenuation = 1.0;
#ifdef SHADOWS_SCREEN
    attenuation = texture(_ShadowMapTexture, uv).r;
#endif
    highp vec3 light = albedo * _LightColor.rgb * max(0.0, dot(n, towards)) * attenuation;
    // Additive blending (HDR) takes the light as it is; the multiplied light buffer its encoding.
    SV_Target0 = _DstBlend == 1.0 ? vec4(light, 1.0) : vec4(exp2(-light), 1.0);
#endif
}
#endif
