// The deferred depth-normals texture: the view-space normal of the normals buffer (n * 0.5 + 0.5,
// in world space) stereographically projected into red and green, and the linear depth of the
// depth texture as a fraction of the far plane in blue and alpha (two 8-bit parts). Background
// pixels (depth 1) keep the clear (0.5, 0.5, 1, 1).
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
out highp vec2 vs_UV;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
    vs_UV = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 vuzad_MatrixV;
// (near / far and the other linear-depth factors of the projection).
uniform highp vec4 _ZBufferParams;
in highp vec2 vs_UV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp float raw = texture(_CameraDepthTexture, vs_UV).r;
    if (raw >= 1.0)
    {
        SV_Target0 = vec4(0.5, 0.5, 1.0, 1.0);
        return;
    }
    highp vec3 normal = mat3(vuzad_MatrixV) * (texture(_CameraNormalsTexture, vs_UV).rgb * 2.0 - 1.0);
    normal = normalize(normal);
    const highp float kScale = 1.7777;
    highp vec2 encoded = normal.xy / (normal.z + 1.0) / kScale * 0.5 + 0.5;
    highp float depth = clamp(1.0 / (_ZBufferParams.x * raw + _ZBufferParams.y), 0.0, 1.0);
    highp vec2 parts = fract(vec2(1.0, 255.0) * depth);
    parts.x -= parts.y / 255.0;
    SV_Target0 = vec4(encoded, parts);
}
#endif
