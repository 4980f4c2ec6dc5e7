// The screen-space shadow collector: per pixel of the camera's depth texture, the view-space
// point on the corner ray, its cascade (by view depth between the split distances, or with
// SHADOWS_SPLIT_SPHERES the first split sphere that holds it), the shadow map's comparison there
// (one tap, or with PCF_SOFT a 3 x 3 filter), faded out towards the shadow distance. The mask's
// red channel is the light's attenuation: 1 lit, 1 - strength in shadow.
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec3 in_TEXCOORD1;
out highp vec2 vs_UV;
out highp vec3 vs_RAY;
void main()
{
    vs_UV = in_TEXCOORD0;
    vs_RAY = in_TEXCOORD1;
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 vuzad_CameraToWorld;
uniform highp mat4 vuzad_WorldToShadow0;
uniform highp mat4 vuzad_WorldToShadow1;
uniform highp mat4 vuzad_WorldToShadow2;
uniform highp mat4 vuzad_WorldToShadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 vuzad_ShadowSplitSpheres0;
uniform highp vec4 vuzad_ShadowSplitSpheres1;
uniform highp vec4 vuzad_ShadowSplitSpheres2;
uniform highp vec4 vuzad_ShadowSplitSpheres3;
uniform highp vec4 vuzad_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
uniform highp vec4 vuzad_ShadowFadeCenterAndType;
in highp vec2 vs_UV;
in highp vec3 vs_RAY;
layout(location = 0) out highp vec4 SV_Target0;

highp vec4 CascadeWeights(highp vec3 world, highp float viewDepth)
{
#ifdef SHADOWS_SPLIT_SPHERES
    highp vec3 d0 = world - vuzad_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world - vuzad_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world - vuzad_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world - vuzad_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), vuzad_ShadowSplitSqRadii));
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
#endif
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    return inside;
}

highp float SampleShadow(highp vec3 coord)
{
#ifdef PCF_SOFT
    highp vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));
    highp float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(_ShadowMapTexture, vec3(coord.xy + vec2(float(x), float(y)) * texel, coord.z));
    return sum / 9.0;
#else
    return texture(_ShadowMapTexture, coord);
#endif
}

void main()
{
    // The device depth (0 near, 1 far) from the depth buffer's window depth, which the OpenGL
    // family keeps in 0.5 .. 1.
    highp float depth = texture(_CameraDepthTexture, vs_UV).r * 2.0 - 1.0;
    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec3 view = vs_RAY * linear01;
    highp vec3 world = (vuzad_CameraToWorld * vec4(view, 1.0)).xyz;
    highp vec4 weights = CascadeWeights(world, view.z);
    highp vec4 w = vec4(world, 1.0);
    highp vec4 coord = (vuzad_WorldToShadow0 * w) * weights.x + (vuzad_WorldToShadow1 * w) * weights.y + (vuzad_WorldToShadow2 * w) * weights.z +
                       (vuzad_WorldToShadow3 * w) * weights.w;
    highp float attenuation = dot(weights, vec4(1.0)) > 0.0 ? mix(_LightShadowData.x, 1.0, SampleShadow(coord.xyz)) : 1.0;
    highp float distance = vuzad_ShadowFadeCenterAndType.w > 0.0 ? length(world - vuzad_ShadowFadeCenterAndType.xyz) : view.z;
    highp float fade = clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    SV_Target0 = vec4(mix(attenuation, 1.0, fade), 1.0, 1.0, 1.0);
}
#endif
