// The video decode and composite programs: a variant's description lists "Version.glsl", the
// file that names its pass, then this file. The planes come as single-channel textures (their
// value in alpha) or, for semi-planar frames, as a luma and a two-channel chroma texture.
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
    vs_TEXCOORD0 = in_TEXCOORD0;
#if defined(VIDEO_FLIP_RGBA) || defined(VIDEO_FLIP_RGBA_SPLIT) || defined(VIDEO_FLIP_SEMIPLANAR) || defined(VIDEO_FLIP_SEMIPLANAR_ALPHA)
    // Platform frames are stored top row first.
    vs_TEXCOORD0.y = 1.0 - vs_TEXCOORD0.y;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
uniform highp sampler2D _SecondTex;
uniform highp sampler2D _ThirdTex;
uniform highp float _AlphaParam;
uniform highp vec4 _RightEyeUVOffset;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;

// BT.601 limited range in the 1/64 steps of the CPU conversion; y, u and v are 0 to 255.
vec3 YCbCrToRGB(float y, float u, float v)
{
    float c = 74.0 * y;
    vec3 rgb = vec3(c + 102.0 * v - 14240.0, c - 52.0 * v - 25.0 * u + 8672.0, c + 127.0 * u - 17440.0);
    return clamp(floor(rgb / 64.0), 0.0, 255.0) / 255.0;
}

// The value of a single-channel plane, 0 to 255.
float Plane(sampler2D plane, vec2 uv)
{
    return floor(texture(plane, uv).a * 255.0 + 0.5);
}

void main()
{
    vec2 uv = vs_TEXCOORD0;
#if defined(VIDEO_YCBCR_TO_RGB1)
    SV_Target0 = vec4(YCbCrToRGB(Plane(_MainTex, uv), Plane(_SecondTex, uv), Plane(_ThirdTex, uv)), 1.0);
#elif defined(VIDEO_YCBCRA_TO_RGBA_FULL) || defined(VIDEO_YCBCRA_TO_RGBA)
    // The colour in the left half of every plane, the alpha in the right half of the luma.
    vec2 colour = vec2(uv.x * 0.5, uv.y);
    vec3 rgb = YCbCrToRGB(Plane(_MainTex, colour), Plane(_SecondTex, colour), Plane(_ThirdTex, colour));
    float alpha = Plane(_MainTex, vec2(0.5 + uv.x * 0.5, uv.y));
#if defined(VIDEO_YCBCRA_TO_RGBA)
    // Limited-range alpha.
    alpha = clamp(floor((alpha - 16.0) * 255.0 / 219.0 + 0.5), 0.0, 255.0);
#endif
    SV_Target0 = vec4(rgb, alpha / 255.0);
#elif defined(VIDEO_FLIP_RGBA)
    SV_Target0 = texture(_MainTex, uv);
#elif defined(VIDEO_FLIP_RGBA_SPLIT)
    SV_Target0 = vec4(texture(_MainTex, vec2(uv.x * 0.5, uv.y)).rgb, texture(_MainTex, vec2(0.5 + uv.x * 0.5, uv.y)).r);
#elif defined(VIDEO_FLIP_SEMIPLANAR) || defined(VIDEO_FLIP_SEMIPLANAR_ALPHA)
#if defined(VIDEO_FLIP_SEMIPLANAR_ALPHA)
    vec2 colour = vec2(uv.x * 0.5, uv.y);
#else
    vec2 colour = uv;
#endif
    vec2 chroma = floor(texture(_SecondTex, colour).rg * 255.0 + 0.5);
    vec3 rgb = YCbCrToRGB(floor(texture(_MainTex, colour).r * 255.0 + 0.5), chroma.x, chroma.y);
#if defined(VIDEO_FLIP_SEMIPLANAR_ALPHA)
    SV_Target0 = vec4(rgb, texture(_MainTex, vec2(0.5 + uv.x * 0.5, uv.y)).r);
#else
    SV_Target0 = vec4(rgb, 1.0);
#endif
#elif defined(VIDEO_COMPOSITE)
    // The player's frame on a camera plane (its quad is white), its alpha scaled.
    vec4 colour = texture(_MainTex, uv + _RightEyeUVOffset.xy);
    SV_Target0 = vec4(colour.rgb, colour.a * _AlphaParam);
#endif
}
#endif
