// The pre-pass lighting material: one light's N·L times its colour from the normals-and-specular
// buffer (n * 0.5 + 0.5), added as it is with HDR (pass 1) and multiplied into the light buffer as
// exp2(-light) without (pass 0).
// (The vertex program: DeferredScreenVertex.glsl.)
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec4 vs_SCREEN;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec2 uv = (vs_SCREEN.xy / vs_SCREEN.w) * 0.5 + 0.5;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp vec3 light = _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz));
#ifdef LIGHT_HDR
    SV_Target0 = vec4(light, 1.0);
#else
    SV_Target0 = vec4(exp2(-light), 1.0);
#endif
}
#endif
