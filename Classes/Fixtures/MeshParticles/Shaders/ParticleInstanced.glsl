// The fixture's instanced mesh-particle program: each instance's record (56 bytes: the three
// axis columns and the translation of its transform, then its colour and frame) read from the
// instance buffer by instance number, the mesh vertex placed by it, in the particle's colour.
#ifdef VERTEX
uniform highp mat4 vuzad_MatrixVP;
uniform highp float vuzad_BaseInstanceID;
layout(std430, binding = 0) readonly buffer vuzad_ParticleInstanceData
{
    highp uint vuzad_ParticleInstanceWords[];
};
in highp vec4 in_POSITION0;
out mediump vec4 vs_COLOR0;
highp vec3 Column(int record, int column)
{
    int word = record + 3 * column;
    return uintBitsToFloat(uvec3(vuzad_ParticleInstanceWords[word], vuzad_ParticleInstanceWords[word + 1], vuzad_ParticleInstanceWords[word + 2]));
}
void main()
{
    int record = (gl_InstanceID + int(vuzad_BaseInstanceID)) * 14;
    highp vec3 world = Column(record, 3) + Column(record, 0) * in_POSITION0.x + Column(record, 1) * in_POSITION0.y + Column(record, 2) * in_POSITION0.z;
    gl_Position = vuzad_MatrixVP * vec4(world, 1.0);
    vs_COLOR0 = unpackUnorm4x8(vuzad_ParticleInstanceWords[record + 12]);
}
#endif
#ifdef FRAGMENT
precision mediump float;
in mediump vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0;
}
#endif
