// The fixture's lit program: a base pass of the main directional light and up to four vertex
// lights, and the additive pass of a point light (the POINT variant).
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 vs_WORLD;
out highp vec3 vs_NORMAL;
void main()
{
    highp vec4 world = vuzad_ObjectToWorld * in_POSITION0;
    vs_WORLD = world.xyz;
    vs_NORMAL = mat3(vuzad_ObjectToWorld) * in_NORMAL0;
    gl_Position = vuzad_MatrixVP * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp mat4 vuzad_WorldToLight;
uniform highp vec4 vuzad_4LightPosX0;
uniform highp vec4 vuzad_4LightPosY0;
uniform highp vec4 vuzad_4LightPosZ0;
uniform highp vec4 vuzad_4LightAtten0;
uniform highp vec4 vuzad_LightColor0;
uniform highp vec4 vuzad_LightColor1;
uniform highp vec4 vuzad_LightColor2;
uniform highp vec4 vuzad_LightColor3;
in highp vec3 vs_WORLD;
in highp vec3 vs_NORMAL;
layout(location = 0) out highp vec4 SV_Target0;
// 1 / (1 + 25x) for x = squared distance / squared range, faded to 0 from 0.64 to 1.
highp float Falloff(highp float x)
{
    if (x > 1.0)
        return 0.0;
    highp float a = 1.0 / (1.0 + 25.0 * x);
    return x < 0.64 ? a : a * (1.0 - (x - 0.64) / 0.36);
}
void main()
{
    highp vec3 n = normalize(vs_NORMAL);
    highp vec3 c;
#ifdef POINT
    {
        highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - vs_WORLD);
        highp vec3 lightCoord = (vuzad_WorldToLight * vec4(vs_WORLD, 1.0)).xyz;
        c = _LightColor0.rgb * max(0.0, dot(n, toLight)) * Falloff(dot(lightCoord, lightCoord));
    }
#else
    c = _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
#ifdef VERTEXLIGHT_ON
    highp vec4 tx = vuzad_4LightPosX0 - vs_WORLD.x;
    highp vec4 ty = vuzad_4LightPosY0 - vs_WORLD.y;
    highp vec4 tz = vuzad_4LightPosZ0 - vs_WORLD.z;
    highp vec4 lengthSq = tx * tx + ty * ty + tz * tz;
    highp vec4 ndotl = max((tx * n.x + ty * n.y + tz * n.z) * inversesqrt(lengthSq), 0.0);
    highp vec4 diffuse = ndotl / (1.0 + lengthSq * vuzad_4LightAtten0);
    c += vuzad_LightColor0.rgb * diffuse.x + vuzad_LightColor1.rgb * diffuse.y + vuzad_LightColor2.rgb * diffuse.z +
         vuzad_LightColor3.rgb * diffuse.w;
#endif
#endif
    SV_Target0 = vec4(c, 1.0);
}
#endif
