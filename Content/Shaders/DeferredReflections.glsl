// The deferred reflections material. Pass 0 writes the reflection of the first probe slot's cube
// (sampled along the normal of geometry buffer 2, scaled by its decode value and the specular
// colour of geometry buffer 1) over the pixels of the probe's volume; pass 1 (FINAL_PASS) brings
// the reflections buffer into the light buffer, added with HDR and multiplied (as exp2(-value))
// without, the blend coming from the material.
// (The vertex program: DeferredScreenVertex.glsl.)
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraGBufferTexture1;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp sampler2D _CameraReflectionsTexture;
uniform highp samplerCube vuzad_SpecCube0;
uniform highp vec4 vuzad_SpecCube0_HDR;
uniform highp float _DstBlend;
in highp vec4 vs_SCREEN;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec2 uv = (vs_SCREEN.xy / vs_SCREEN.w) * 0.5 + 0.5;
#ifdef FINAL_PASS
    highp vec3 reflected = texture(_CameraReflectionsTexture, uv).rgb;
    SV_Target0 = _DstBlend == 1.0 ? vec4(reflected, 1.0) : vec4(exp2(-reflected), 1.0);
#else
    highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    highp vec3 specular = texture(_CameraGBufferTexture1, uv).rgb;
    highp vec3 cube = texture(vuzad_SpecCube0, n).rgb * vuzad_SpecCube0_HDR.x;
    SV_Target0 = vec4(cube * specular, 1.0);
#endif
}
#endif
