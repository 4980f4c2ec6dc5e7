// The camera's depth-normals texture: each opaque surface's view-space normal, stereographically
// projected into red and green, and its depth as a fraction of the far plane in blue and alpha
// (two 8-bit parts). The normal comes from the screen-space derivatives of the view position, so
// it needs no normal channel. Where nothing was drawn the camera's clear (0.5, 0.5, 1, 1) stays.
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixV;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
out highp vec3 vs_VIEWPOS;
void main()
{
    highp vec4 world = vuzad_ObjectToWorld * in_POSITION0;
    vs_VIEWPOS = (vuzad_MatrixV * world).xyz;
    gl_Position = vuzad_MatrixVP * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
// (flip, near, far, 1 / far).
uniform highp vec4 _ProjectionParams;
in highp vec3 vs_VIEWPOS;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec3 normal = normalize(cross(dFdx(vs_VIEWPOS), dFdy(vs_VIEWPOS)));
    // Towards the eye, whichever way the triangle winds.
    if (dot(normal, vs_VIEWPOS) > 0.0)
        normal = -normal;
    const highp float kScale = 1.7777;
    highp vec2 encoded = normal.xy / (normal.z + 1.0) / kScale * 0.5 + 0.5;
    highp float depth = clamp(-vs_VIEWPOS.z * _ProjectionParams.w, 0.0, 1.0);
    highp vec2 parts = fract(vec2(1.0, 255.0) * depth);
    parts.x -= parts.y / 255.0;
    SV_Target0 = vec4(encoded, parts);
}
#endif
