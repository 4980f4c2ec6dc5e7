// The cube utility's programs: a full-face quad whose texture coordinate is the direction from
// the cube's centre; the fragment samples cube textures at an explicit level "_Level".
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
out highp vec3 vs_TEXCOORD0;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp float _Level;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
#ifdef CUBE_BLEND
uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform highp float _value;
#else
uniform highp samplerCube _MainTex;
#endif
#ifdef CUBE_BLUR
// One texel of the level written, in face coordinates of half a face; the spread and the number
// of texels sampled on each side.
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
#endif
void main()
{
    highp vec3 direction = vs_TEXCOORD0;
#if defined(CUBE_BLEND)
    SV_Target0 = mix(textureLod(_TexA, direction, _Level), textureLod(_TexB, direction, _Level), _value);
#elif defined(CUBE_BLUR)
    // A Gaussian over a square of texels around the direction, in the plane of its face, so that
    // the taps near an edge reach over into the neighbouring faces.
    highp vec3 axis = abs(direction);
    highp vec3 normal = direction / max(axis.x, max(axis.y, axis.z));
    highp vec3 up = axis.y > axis.x && axis.y > axis.z ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
    highp vec3 right = normalize(cross(up, normal));
    up = normalize(cross(normal, right));
    highp float step = _Texel * _Scale;
    highp float sigma = max(_Radius * 0.5, 0.5);
    highp vec4 sum = vec4(0.0);
    highp float weights = 0.0;
    for (int y = -3; y <= 3; ++y)
    {
        for (int x = -3; x <= 3; ++x)
        {
            highp vec2 offset = vec2(float(x), float(y));
            if (max(abs(offset.x), abs(offset.y)) > _Radius)
                continue;
            highp float weight = exp(-dot(offset, offset) / (2.0 * sigma * sigma));
            highp vec3 tap = normal + (right * offset.x + up * offset.y) * step;
            sum += textureLod(_MainTex, tap, _Level) * weight;
            weights += weight;
        }
    }
    SV_Target0 = sum / weights;
#else
    SV_Target0 = textureLod(_MainTex, direction, _Level);
#endif
}
#endif
