/*
 * Turns the particles of a mesh-drawn system into vertex data, either as one instance record per
 * particle or as one transformed mesh copy per particle with shifted indices. WriteMeshParticles
 * is the entry: it works out the inputs shared by the whole system, has the custom stream records
 * filled, then runs one of two loops over the particles. Both loops build a MeshParticleTransform
 * per particle and add the record fields that depend on it. They share a stream table whose slots
 * point into the first particle's record, a null slot meaning that the stream is absent. The
 * Reference functions compute the same transform and vertices through the general matrix types.
 */
#include "Modules/ParticleSystem/ParticleSystemMeshWriters.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <xmmintrin.h>
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Modules/ParticleSystem/ParticleWriterVectors.h"
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/PseudoInverse3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace
{
using namespace particle_writer;

// The test is on the squared length, so vectors shorter than about 1e-15 take the fallback instead
// of dividing by nearly zero. A NaN fails the comparison and takes the fallback too.
V3 NormalizeOr(V3 a, V3 fallback)
{
    const float sq = Dot(a, a);
    return sq > 1e-30f ? Mul(a, 1.0f / std::sqrt(sq)) : fallback;
}

// The three mirror draws of a seed.
void FlipDraws(uint32_t seed, float u[3])
{
    // A xorshift generator with four words of state, expanded from the seed. Three draws use up
    // x[0] to x[2] as the oldest word in turn, so the state need not be shifted along.
    uint32_t x[4];
    x[0] = seed - 296801343u;
    x[1] = x[0] * 1812433253u + 1u;
    x[2] = x[1] * 1812433253u + 1u;
    x[3] = x[2] * 1812433253u + 1u;
    uint32_t w = x[3];
    for (int32_t k = 0; k < 3; ++k)
    {
        const uint32_t t = x[k] ^ (x[k] << 11);
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        // The low 23 bits scaled to 0 to 1, both ends included: 0x7FFFFF times the factor rounds
        // to 1.
        u[k] = float(w & 0x7FFFFFu) * 1.19209304e-07f;
    }
}
} // namespace

// Builds the axes, the unscaled orientation and the translation that place mesh vertices for
// particle i. The order is size and flip first, then the particle's rotation, the system scale,
// and last the alignment frame. ReferenceMeshParticleTransform spells out the same product, so a
// change to the order or to a sign here has to be made there as well.
void BuildMeshParticleTransform(MeshFrame frameKind, const MeshTransformInputs& in, const ParticleGeometryParams& params,
                                const ParticleSystemParticles& ps, size_t i, MeshParticleTransform& out)
{
    // Flip signs and the signed size; a lived-out particle has no size.
    float u[3];
    // The draws depend on the particle's seed alone, so a particle keeps its mirrored axes for as
    // long as it keeps its seed.
    FlipDraws(ps.m_RandomSeed[i], u);
    const ParticleSystemParticles::FloatArray* set = ps.GetSizes();
    const float size[3] = {set[0][i], ps.m_Uses3DSize ? set[1][i] : set[0][i], ps.m_Uses3DSize ? set[2][i] : set[0][i]};
    float f[3];
    // An axis is mirrored when its flip setting exceeds its draw: flip 0.3 with draw 0.2 and size
    // 2 gives -2, while flip 0 never mirrors. The sign travels inside the size, so the axes come
    // out mirrored without a separate step.
    for (int32_t j = 0; j < 3; ++j)
        f[j] = (in.flip[j] > u[j] ? -1.0f : 1.0f) * size[j];
    // The particle is still written, so the vertex and index counts stay as they were, but its
    // zero axes collapse all its vertices onto one point.
    if (ps.m_AgePercent[i] >= 100.0f)
        f[0] = f[1] = f[2] = 0.0f;

    // The matrix is column-major with the translation in elements 12 to 14. The point is taken as
    // affine, with no divide by w.
    const float* sm = params.simulationMatrix.m_Data;
    const V3 p{ps.m_Position[0][i], ps.m_Position[1][i], ps.m_Position[2][i]};
    const V3 world{p.x * sm[0] + (p.y * sm[4] + (p.z * sm[8] + sm[12])),
                   p.x * sm[1] + (p.y * sm[5] + (p.z * sm[9] + sm[13])),
                   p.x * sm[2] + (p.y * sm[6] + (p.z * sm[10] + sm[14]))};

    // The rotation quaternion.
    float qx, qy, qz, qw;
    if (ps.m_Uses3DRotation)
    {
        // The camera roll is taken off the Z angle before the sign change, so negateRotation turns
        // the roll correction around as well.
        float a[3] = {ps.m_Rotation[0][i], ps.m_Rotation[1][i], ps.m_Rotation[2][i] - in.roll};
        if (in.negateRotation)
            for (float& angle : a)
                angle = -angle;
        float s[3], c[3];
        for (int32_t k = 0; k < 3; ++k)
            FastSinCosScalar(a[k] * 0.5f, s[k], c[k]);
        const float sX = s[0], cX = c[0], sY = s[1], cY = c[1], sZ = s[2], cZ = c[2];
        // The product of the rotations about Y, X and Z in that order, written out: a vertex is
        // turned about Z first, then X, then Y. With only a Z angle, sX = sY = 0 and cX = cY = 1
        // leave (0, 0, sZ, cZ).
        qx = cY * cZ * sX + sY * cX * sZ;
        qy = sY * cX * cZ - cY * sX * sZ;
        qz = cY * cX * sZ - sY * cZ * sX;
        qw = cY * cX * cZ + sY * sX * sZ;
    }
    else
    {
        // With a single angle, the Z rotation array holds the turn about the particle's own axis.
        // Systems without axis arrays, and axes of no length, turn about Y.
        V3 axis{0, 1, 0};
        if (!ps.m_AxisOfRotation[0].empty())
            axis = NormalizeOr(V3{ps.m_AxisOfRotation[0][i], ps.m_AxisOfRotation[1][i], ps.m_AxisOfRotation[2][i]}, V3{0, 1, 0});
        float sa, ca, sr, cr;
        FastSinCosScalar(ps.m_Rotation[2][i] * 0.5f, sa, ca);
        FastSinCosScalar(-in.roll * 0.5f, sr, cr);
        const V3 va = Mul(axis, sa);
        const V3 vr{0, 0, sr};
        // The quaternion product of the axis turn and the roll turn, written out for a roll that
        // has only a Z part. The roll is the right-hand factor, so it acts on the mesh before the
        // axis turn; swapping the operands of the cross product would swap that order.
        const V3 v = Add(Add(Mul(vr, ca), Mul(va, cr)), Cross(va, vr));
        qx = v.x, qy = v.y, qz = v.z;
        qw = ca * cr - Dot(va, vr);
    }
    V3 r[3];
    QuaternionColumns(qx, qy, qz, qw, r);

    // The frame: fixed, towards the camera, or along the velocity.
    V3 frame[3] = {Load(in.frame[0]), Load(in.frame[1]), Load(in.frame[2])};
    if (frameKind == kMeshFrameFacing)
    {
        // Z runs from the camera to the particle and X is the camera's up (second column) crossed
        // with it. A particle at the camera's position takes Z = (0, 0, 1), and one straight above
        // or below along the up vector takes X = (1, 0, 0), so neither case yields NaN.
        const float* cm = params.cameraMatrix.m_Data;
        const V3 d = NormalizeOr(Sub(world, V3{cm[12], cm[13], cm[14]}), V3{0, 0, 1});
        const V3 right = NormalizeOr(Cross(V3{cm[4], cm[5], cm[6]}, d), V3{1, 0, 0});
        frame[0] = right, frame[1] = Cross(d, right), frame[2] = d;
    }
    else if (frameKind == kMeshFrameVelocity)
    {
        const V3 velocity{ps.m_Velocity[0][i] + ps.m_AnimatedVelocity[0][i],
                          ps.m_Velocity[1][i] + ps.m_AnimatedVelocity[1][i],
                          ps.m_Velocity[2][i] + ps.m_AnimatedVelocity[2][i]};
        // Only the three axis columns are used, since a velocity must not pick up the matrix's
        // translation.
        const V3 columns[3] = {Load(sm), Load(sm + 4), Load(sm + 8)};
        const V3 forward = NormalizeOr(InFrame(columns, velocity), V3{0, 0, 1});
        // This is world up crossed with forward, written out. Forward (1, 0, 0) gives right (0, 0,
        // -1) and then up (0, 1, 0). A vertical velocity has no horizontal part, and its right
        // falls back to (1, 0, 0).
        const V3 right = NormalizeOr(V3{forward.z, 0.0f, -forward.x}, V3{1, 0, 0});
        frame[0] = right, frame[1] = Cross(forward, right), frame[2] = forward;
    }
    V3 m[3];
    for (int32_t j = 0; j < 3; ++j)
    {
        // The system scale multiplies the components of the rotated column, so it stretches along
        // the frame's axes and not along the mesh's own; a turned particle under uneven scale is
        // therefore sheared. The orientation leaves out both this scale and the particle's size,
        // so that vectors turned by it do not grow with the particle.
        m[j] = Mul(V3{in.scale[0] * r[j].x, in.scale[1] * r[j].y, in.scale[2] * r[j].z}, f[j]);
        Store(out.orientation[j], InFrame(frame, r[j]));
        Store(out.axes[j], InFrame(frame, m[j]));
    }
    // The pivot offset is in mesh units and goes through the finished axes, so it turns, scales
    // and mirrors with the particle: an offset of 1 along an axis of length 3 moves the particle 3
    // units. It needs out.axes, hence its place after the loop above.
    V3 t = world;
    for (int32_t j = 0; j < 3; ++j)
        t = Add(t, Mul(Load(out.axes[j]), in.pivotOffset[j]));
    Store(out.translation, t);
}

namespace
{
Vector3f ReferenceNormalizeOr(const Vector3f& v, const Vector3f& fallback)
{
    const float sq = SqrMagnitude(v);
    return sq > 1e-30f ? v * (1.0f / std::sqrt(sq)) : fallback;
}
// The axis must have unit length, or the quaternion does not and the matrix made from it is no
// pure rotation.
Quaternionf HalfAngleAbout(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(x * s, y * s, z * s, std::cos(angle * 0.5f));
}
// a times b, both as column-major 3 x 3 matrices.
Matrix3x3f Product(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}
// The cells are cleared first because only the three on the diagonal are set afterwards.
Matrix3x3f Diagonal(float x, float y, float z)
{
    Matrix3x3f out;
    std::fill(std::begin(out.m_Data), std::end(out.m_Data), 0.0f);
    out.Get(0, 0) = x, out.Get(1, 1) = y, out.Get(2, 2) = z;
    return out;
}
Matrix3x3f FromColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    Matrix3x3f out;
    const Vector3f columns[3] = {a, b, c};
    for (int32_t j = 0; j < 3; ++j)
        out.Get(0, j) = columns[j].x, out.Get(1, j) = columns[j].y, out.Get(2, j) = columns[j].z;
    return out;
}
} // namespace

// The plain form of BuildMeshParticleTransform, with the same inputs and outputs but whole
// matrices and quaternions in place of written-out terms. It takes std::sin and std::cos where the
// other calls FastSinCosScalar, so results should be compared with a tolerance and not bit for
// bit.
void ReferenceMeshParticleTransform(MeshFrame frameKind, const MeshTransformInputs& in, const ParticleGeometryParams& params,
                                    const ParticleSystemParticles& ps, size_t i, MeshParticleTransform& out)
{
    // axes = frame x scale x rotation x (flip-signed size); orientation = frame x rotation.
    float u[3];
    FlipDraws(ps.m_RandomSeed[i], u);
    const ParticleSystemParticles::FloatArray* set = ps.GetSizes();
    const float size[3] = {set[0][i], ps.m_Uses3DSize ? set[1][i] : set[0][i], ps.m_Uses3DSize ? set[2][i] : set[0][i]};
    const bool livedOut = ps.m_AgePercent[i] >= 100.0f;
    float f[3];
    for (int32_t j = 0; j < 3; ++j)
        f[j] = livedOut ? 0.0f : (in.flip[j] > u[j] ? -size[j] : size[j]);
    const Vector3f world = params.simulationMatrix.MultiplyPoint3(Vector3f(ps.m_Position[0][i], ps.m_Position[1][i], ps.m_Position[2][i]));

    Quaternionf q;
    if (ps.m_Uses3DRotation)
    {
        const float sign = in.negateRotation ? -1.0f : 1.0f;
        // The factors stand in the order Y, X, Z, and the rightmost acts first. The written-out
        // terms in BuildMeshParticleTransform are this product.
        q = HalfAngleAbout(0, 1, 0, sign * ps.m_Rotation[1][i]) * HalfAngleAbout(1, 0, 0, sign * ps.m_Rotation[0][i]) *
            HalfAngleAbout(0, 0, 1, sign * (ps.m_Rotation[2][i] - in.roll));
    }
    else
    {
        Vector3f axis(0, 1, 0);
        if (!ps.m_AxisOfRotation[0].empty())
            axis = ReferenceNormalizeOr(Vector3f(ps.m_AxisOfRotation[0][i], ps.m_AxisOfRotation[1][i], ps.m_AxisOfRotation[2][i]), axis);
        q = HalfAngleAbout(axis.x, axis.y, axis.z, ps.m_Rotation[2][i]) * HalfAngleAbout(0, 0, 1, -in.roll);
    }
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(q, rotation);

    Matrix3x3f frame = FromColumns(Vector3f(in.frame[0][0], in.frame[0][1], in.frame[0][2]),
                                   Vector3f(in.frame[1][0], in.frame[1][1], in.frame[1][2]),
                                   Vector3f(in.frame[2][0], in.frame[2][1], in.frame[2][2]));
    if (frameKind == kMeshFrameFacing)
    {
        const Vector3f camera = params.cameraMatrix.GetPosition();
        const Vector3f up = params.cameraMatrix.MultiplyVector3(Vector3f(0, 1, 0));
        const Vector3f d = ReferenceNormalizeOr(world - camera, Vector3f(0, 0, 1));
        const Vector3f right = ReferenceNormalizeOr(Cross(up, d), Vector3f(1, 0, 0));
        frame = FromColumns(right, Cross(d, right), d);
    }
    else if (frameKind == kMeshFrameVelocity)
    {
        const Vector3f velocity(ps.m_Velocity[0][i] + ps.m_AnimatedVelocity[0][i],
                                ps.m_Velocity[1][i] + ps.m_AnimatedVelocity[1][i],
                                ps.m_Velocity[2][i] + ps.m_AnimatedVelocity[2][i]);
        const Vector3f forward = ReferenceNormalizeOr(params.simulationMatrix.MultiplyVector3(velocity), Vector3f(0, 0, 1));
        const Vector3f right = ReferenceNormalizeOr(Vector3f(forward.z, 0.0f, -forward.x), Vector3f(1, 0, 0));
        frame = FromColumns(right, Cross(forward, right), forward);
    }
    const Matrix3x3f orientation = Product(frame, rotation);
    // The scale sits between frame and rotation, and the flip-signed size is innermost. Matrix
    // products do not commute, so moving either one changes the shape of turned particles.
    const Matrix3x3f axes = Product(Product(frame, Diagonal(in.scale[0], in.scale[1], in.scale[2])), Product(rotation, Diagonal(f[0], f[1], f[2])));
    Vector3f translation = world;
    for (int32_t j = 0; j < 3; ++j)
    {
        const Vector3f axis = axes.GetColumn(j);
        const Vector3f turned = orientation.GetColumn(j);
        out.axes[j][0] = axis.x, out.axes[j][1] = axis.y, out.axes[j][2] = axis.z;
        out.orientation[j][0] = turned.x, out.orientation[j][1] = turned.y, out.orientation[j][2] = turned.z;
        translation = translation + axis * in.pivotOffset[j];
    }
    out.translation[0] = translation.x, out.translation[1] = translation.y, out.translation[2] = translation.z;
}

// ---------------------------------------------------------------------------------------------
// Vertex kernels

namespace
{
// The inverse transpose of the transform's axes (zero for a transform without size).
void NormalMatrix(const MeshParticleTransform& t, float n[3][3])
{
    // Clearing first makes the early return below a valid result: a particle without size gets a
    // zero matrix, and its normals come out as zero vectors.
    std::memset(n, 0, sizeof(float) * 9);
    V3 c[3] = {Load(t.axes[0]), Load(t.axes[1]), Load(t.axes[2])};
    // The mean squared length of the three axes. Dividing the axes by its root makes the
    // singularity test below depend on their shape alone; otherwise a tiny but well-formed
    // particle would count as flat.
    const float s = (Dot(c[0], c[0]) + Dot(c[1], c[1]) + Dot(c[2], c[2])) * 0.333333f;
    if (s < 1e-30f)
        return;
    // An estimate of the reciprocal root is enough, because the factor is undone at the end and
    // the emitted directions are normalised anyway.
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s))) * 1.0019569f;
    for (V3& column : c)
        column = Mul(column, r);
    // The determinant of the scaled axes. Cross products over it give the rows of the inverse, and
    // keeping its sign matters for mirrored particles: with first axis (-1, 0, 0) and the others
    // unmirrored, d is -1 and row 0 is (-1, 0, 0), so an X normal is mirrored along with the mesh.
    const float d = Dot(c[0], Cross(c[1], c[2]));
    V3 rows[3];
    if (std::fabs(d) > 1e-6f)
    {
        rows[0] = Mul(Cross(c[1], c[2]), 1.0f / d);
        rows[1] = Mul(Cross(c[2], c[0]), 1.0f / d);
        rows[2] = Mul(Cross(c[0], c[1]), 1.0f / d);
    }
    else
    {
        // Reached when the particle is flat or a line, for example with one size at zero. Dividing
        // by d would blow up here, so the pseudo-inverse supplies the rows instead.
        PaddedMatrix3x3 m;
        for (int32_t k = 0; k < 3; ++k)
            m.columns[k] = Vector4f(c[k].x, c[k].y, c[k].z, 0.0f);
        const PaddedMatrix3x3 inverse = PseudoInverse3x3(m);
        for (int32_t row = 0; row < 3; ++row)
            rows[row] = V3{inverse.columns[0][row], inverse.columns[1][row], inverse.columns[2][row]};
    }
    // normal' = (r Inv)^T normal: column k of the result is row k of r Inv.
    for (int32_t k = 0; k < 3; ++k)
        Store(n[k], Mul(rows[k], r));
}

// Expects n as NormalMatrix leaves it, with n[k] as column k. The result is not of unit length, so
// the caller normalises it.
V3 ApplyNormal(const float n[3][3], V3 v)
{
    const V3 columns[3] = {Load(n[0]), Load(n[1]), Load(n[2])};
    // (r Inv)^T v: component j is the dot of column j (row j of r Inv) with v... as a matrix
    // whose rows are rows[k], the transpose maps v to sum_k rows[k] * v_k.
    return InFrame(columns, v);
}

// A walking position in one vertex channel. A null pointer means that the mesh lacks the channel;
// users test for it and put in a default.
struct Reader
{
    const uint8_t* at = nullptr;
    uint32_t stride = 0;
};

// The address is the data start plus the offset of the channel's stream plus the channel's offset
// within a vertex, and the step is the stride of that stream. The channel's format is not looked
// at: EmitMeshParticleVertices copies floats for positions, normals, tangents and texture
// coordinates and four bytes for colours, so the mesh has to store them that way.
Reader ChannelReader(const VertexData& data, int32_t channel)
{
    Reader reader;
    const ChannelInfo& info = data.GetChannel(channel);
    if (data.GetDataPtr() == nullptr || !info.IsValid())
        return reader;
    const VertexStreamDesc& stream = data.GetStream(info.stream);
    reader.at = data.GetDataPtr() + stream.offset + info.offset;
    reader.stride = stream.stride;
    return reader;
}

// Grid or sprite coordinates of (u, v) in frame g.
void MapToFrame(const MeshSheetInputs& sheet, uint32_t g, float& u, float& v)
{
    if (sheet.spriteMode && sheet.sprites != nullptr && sheet.spriteCount > 0)
    {
        // The frame is held to the last frame of the sheet and then to the sprites there are:
        // frame 5 with 4 frames and 6 sprites reads sprite 3, with 2 sprites sprite 1. This also
        // covers callers that ask for the frame after the last.
        const int32_t last = std::max(int32_t(sheet.frameCount) - 1, 0);
        const int32_t index = std::min(std::min(int32_t(g), last), sheet.spriteCount - 1);
        const SpriteUVInfo& sprite = sheet.sprites[index];
        u = sprite.uvMin.x + (sprite.uvMax.x - sprite.uvMin.x) * u;
        v = sprite.uvMin.y + (sprite.uvMax.y - sprite.uvMin.y) * v;
        return;
    }
    // A tile count of zero is read as one, which keeps the divisions below defined.
    const uint32_t tilesX = std::max<uint32_t>(sheet.geometryFlags & kGeometryTilesXMask, 1u);
    const uint32_t tilesY = std::max<uint32_t>((sheet.geometryFlags >> kGeometryTilesYShift) & kGeometryTilesYMask, 1u);
    const float ix = 1.0f / float(tilesX), iy = 1.0f / float(tilesY);
    const uint32_t column = g % tilesX, row = g / tilesX;
    u = float(column) * ix + u * ix;
    // Rows count from the top of the sheet while v grows upwards. In a 4 x 2 grid, frame 5 is
    // column 1, row 1, so (0.5, 0.5) maps to u = 0.25 + 0.125 = 0.375 and v = 0.5 - 0.5 + 0.25 =
    // 0.25. Frames are not clamped here: frame 8 lies one whole sheet below frame 0, which is the
    // same tile when the texture repeats.
    v = (1.0f - iy) - float(row) * iy + v * iy;
}
} // namespace

// Writes one transformed copy of the mesh at cursor and returns the position behind it; without a
// mesh or a position channel nothing is written. Each vertex is laid out as position, then normal,
// tangent and colour if their streams are in the table, then either the custom record or the
// texture coordinates. The vertex declaration used for drawing has to follow the same order and
// sizes.
uint8_t* EmitMeshParticleVertices(const ParticleMeshEntry& entry, size_t index, ColorRGBA32 colour, const ParticleRendererSettings& settings,
                                  const MeshParticleTransform& t, const ParticleSystemParticles& ps, uint8_t* records, uint32_t recordStride,
                                  const StreamPointerTable& table, const MeshSheetInputs* sheet, uint8_t* cursor)
{
    if (entry.sharedMesh == nullptr)
        return cursor;
    const VertexData& data = entry.sharedMesh->m_VertexData;
    const uint32_t count = std::min<uint32_t>(entry.vertexCount, data.GetVertexCount());
    const bool custom = settings.useCustomVertexStreams && recordStride > 0;
    const bool normals = table.slots[kStreamNormal] != nullptr;
    const bool tangents = table.slots[kStreamTangent] != nullptr;
    const bool colours = table.slots[kStreamColor] != nullptr;
    float n[3][3];
    if (normals || tangents)
        NormalMatrix(t, n);
    uint8_t* record = custom ? records + index * recordStride : nullptr;
    // A slot points into the first particle's record, so its distance from records is the field's
    // offset, valid in any particle's record. Call it only for slots that are not null.
    const auto field = [&](uint8_t id) { return record + (table.slots[id] - records); };
    // These fields are the same for the whole particle and are written once before the vertex
    // loop. Texture coordinates and the vertex number change per vertex and overwrite their fields
    // in the same record just before it is copied out.
    if (custom)
    {
        const float modifier = ps.m_UsesSpeedModifier ? ps.m_SpeedModifier[index] : 1.0f;
        const V3 velocity = Mul(V3{ps.m_Velocity[0][index] + ps.m_AnimatedVelocity[0][index],
                                   ps.m_Velocity[1][index] + ps.m_AnimatedVelocity[1][index],
                                   ps.m_Velocity[2][index] + ps.m_AnimatedVelocity[2][index]},
                                modifier);
        const V3 orientation[3] = {Load(t.orientation[0]), Load(t.orientation[1]), Load(t.orientation[2])};
        const V3 turned = InFrame(orientation, velocity);
        if (table.slots[kStreamVelocity] != nullptr)
            std::memcpy(field(kStreamVelocity), &turned, 12);
        if (table.slots[kStreamSpeed] != nullptr)
        {
            const float speed = std::sqrt(Dot(turned, turned));
            std::memcpy(field(kStreamSpeed), &speed, 4);
        }
        if (table.slots[kStreamCenter] != nullptr)
            std::memcpy(field(kStreamCenter), t.translation, 12);
        // Texture-coordinate streams the kernel does not fill (a gap in the list) read zeros.
        for (int32_t k = settings.uvChannelCount; k < 4; ++k)
            if (table.slots[kStreamUV + k] != nullptr)
                std::memset(field(uint8_t(kStreamUV + k)), 0, 8);
    }

    Reader position = ChannelReader(data, kVertexAttrPosition);
    Reader normal = ChannelReader(data, kVertexAttrNormal);
    Reader tangent = ChannelReader(data, kVertexAttrTangent);
    Reader meshColour = ChannelReader(data, kVertexAttrColor);
    const int32_t uvCount = std::min<int32_t>(settings.uvChannelCount, 4);
    Reader uv[4];
    for (int32_t k = 0; k < uvCount; ++k)
    {
        uv[k] = ChannelReader(data, kVertexAttrTexCoord0 + k);
        // A missing channel repeats the one before it, with a reader of its own that advances
        // separately. A missing first channel stays null and reads as (0, 0).
        if (uv[k].at == nullptr && k > 0)
            uv[k] = uv[k - 1];
    }
    if (position.at == nullptr)
        return cursor;

    // Frames of the texture sheet.
    float frameNumber = 0.0f;
    uint32_t frame = 0;
    uint32_t channelMask = 0;
    if (sheet != nullptr && sheet->frames != nullptr)
    {
        // The sheet position as a frame number with a fraction: 0.3 of 16 frames is 4.8, so the
        // frame is 4 and the blend towards the next is 0.8. Negative values and NaN fail the test
        // and give frame 0, since converting them to unsigned would be undefined.
        frameNumber = sheet->frames[index] * sheet->frameCount;
        frame = frameNumber > 0.0f ? uint32_t(frameNumber) : 0u;
        channelMask = (sheet->geometryFlags >> kGeometryUVChannelShift) & kGeometryUVChannelMask;
    }
    const V3 axes[3] = {Load(t.axes[0]), Load(t.axes[1]), Load(t.axes[2])};
    const V3 origin = Load(t.translation);
    // Zero vectors stay zero instead of becoming NaN, which covers meshes without normals and
    // particles without size.
    const auto unit = [](V3 v) { return Dot(v, v) > 1e-30f ? Mul(v, 1.0f / std::sqrt(Dot(v, v))) : V3{0, 0, 0}; };
    for (uint32_t i = 0; i < count; ++i)
    {
        V3 p;
        std::memcpy(&p, position.at, 12);
        cursor = Put(cursor, Add(InFrame(axes, p), origin));
        if (normals)
        {
            V3 value{0, 0, 0};
            if (normal.at != nullptr)
                std::memcpy(&value, normal.at, 12);
            cursor = Put(cursor, unit(ApplyNormal(n, value)));
        }
        if (tangents)
        {
            float value[4] = {0, 0, 0, 0};
            if (tangent.at != nullptr)
                std::memcpy(value, tangent.at, 16);
            cursor = Put(cursor, unit(ApplyNormal(n, V3{value[0], value[1], value[2]})));
            // The fourth component, by convention the sign of the bitangent, is passed through
            // unturned.
            cursor = Put(cursor, value[3]);
        }
        if (colours)
        {
            uint8_t m[4] = {255, 255, 255, 255};
            if (meshColour.at != nullptr)
                std::memcpy(m, meshColour.at, 4);
            const uint8_t c[4] = {colour.r, colour.g, colour.b, colour.a};
            uint8_t out[4];
            // Adding one makes 255 an exact identity: 256 * c >> 8 is c. A mesh colour of 127 with
            // a particle colour of 200 gives 128 * 200 >> 8 = 100. A mesh without colours counts
            // as white and leaves the particle's colour as it is.
            for (int32_t k = 0; k < 4; ++k)
                out[k] = uint8_t(((uint32_t(m[k]) + 1) * c[k]) >> 8);
            cursor = Put(cursor, out);
        }
        for (int32_t k = 0; k < uvCount; ++k)
        {
            float u = 0.0f, v = 0.0f;
            if (uv[k].at != nullptr)
            {
                std::memcpy(&u, uv[k].at, 4);
                std::memcpy(&v, uv[k].at + 4, 4);
            }
            const bool mapped = (channelMask >> k) & 1u;
            // The first channel shows the current frame and the other mapped channels the one
            // after it, which lets a shader blend the two. Without a sheet the mask is zero, so
            // the null pointer is not dereferenced.
            if (mapped)
                MapToFrame(*sheet, k == 0 ? frame : frame + 1, u, v);
            if (custom)
            {
                if (table.slots[kStreamUV + k] != nullptr)
                {
                    std::memcpy(field(uint8_t(kStreamUV + k)), &u, 4);
                    std::memcpy(field(uint8_t(kStreamUV + k)) + 4, &v, 4);
                }
                continue;
            }
            cursor = Put(cursor, u);
            cursor = Put(cursor, v);
            // Without custom streams the second channel is four floats wide, with the blend
            // fraction and the frame number behind its coordinates. An unmapped channel writes
            // zeros in their place, so the vertex size does not change.
            if (k == 1)
            {
                cursor = Put(cursor, mapped ? frameNumber - float(frame) : 0.0f);
                cursor = Put(cursor, mapped ? frameNumber : 0.0f);
            }
        }
        if (custom)
        {
            if (table.slots[kStreamVertexID] != nullptr)
            {
                const float id = float(i);
                std::memcpy(field(kStreamVertexID), &id, 4);
            }
            // Copied after this vertex's fields are in place, and in whole 4-byte words.
            std::memcpy(cursor, record, recordStride / 4 * 4);
            cursor += recordStride / 4 * 4;
        }
        // Readers without a channel stay null, so the null tests above hold for every vertex.
        for (Reader* reader : {&position, &normal, &tangent, &meshColour, &uv[0], &uv[1], &uv[2], &uv[3]})
            if (reader->at != nullptr)
                reader->at += reader->stride;
    }
    return cursor;
}

// The plain form of the per-vertex work in EmitMeshParticleVertices for position, normal and
// tangent. It leaves out the final rescaling that NormalMatrix does, since a common factor drops
// out when the directions are normalised.
void ReferenceMeshParticleVertex(const MeshParticleTransform& t, const Vector3f& position, const Vector3f& normal, const Vector3f& tangent,
                                 Vector3f& outPosition, Vector3f& outNormal, Vector3f& outTangent)
{
    Matrix3x3f axes;
    axes.SetBasisColumns(Vector3f(t.axes[0][0], t.axes[0][1], t.axes[0][2]),
                         Vector3f(t.axes[1][0], t.axes[1][1], t.axes[1][2]),
                         Vector3f(t.axes[2][0], t.axes[2][1], t.axes[2][2]));
    outPosition = axes.MultiplyVector3(position) + Vector3f(t.translation[0], t.translation[1], t.translation[2]);
    outNormal = outTangent = Vector3f(0, 0, 0);
    // Directions go through the inverse transpose of the axes measured at unit mean length, so
    // that the near-singular test does not depend on the particle's size.
    const float mean = (SqrMagnitude(axes.GetColumn(0)) + SqrMagnitude(axes.GetColumn(1)) + SqrMagnitude(axes.GetColumn(2))) / 3.0f;
    if (mean < 1e-30f)
        return;
    Matrix3x3f unit = axes;
    for (float& value : unit.m_Data)
        value /= std::sqrt(mean);
    Matrix3x3f normals = unit;
    if (std::fabs(unit.Determinant()) > 1e-6f)
        normals.InvertTranspose();
    else
    {
        PaddedMatrix3x3 padded;
        for (int32_t k = 0; k < 3; ++k)
            padded.columns[k] = Vector4f(unit.Get(0, k), unit.Get(1, k), unit.Get(2, k), 0.0f);
        const PaddedMatrix3x3 inverse = PseudoInverse3x3(padded);
        // Column r of the inverse becomes row r of the result, which is the transpose that
        // directions need.
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c)
                normals.Get(r, c) = inverse.columns[r][c];
    }
    const auto direction = [&](const Vector3f& v) {
        const Vector3f turned = normals.MultiplyVector3(v);
        const float sq = SqrMagnitude(turned);
        return sq > 1e-30f ? turned * (1.0f / std::sqrt(sq)) : Vector3f(0, 0, 0);
    };
    outNormal = direction(normal);
    outTangent = direction(tangent);
}

// ---------------------------------------------------------------------------------------------
// Writers

namespace
{
// The transform inputs of the renderer's settings and the frame of its alignment, with the camera
// roll where it applies.
MeshFrame PrepareTransformInputs(const ParticleGeometryParams& params, const ParticleRendererSettings& settings, MeshTransformInputs& in)
{
    // Empty bounds (no mesh measured yet) have no size rather than an infinite one.
    const auto extent = [](float lo, float hi) { return hi >= lo ? hi - lo : 0.0f; };
    // The pivot setting is a fraction of the mesh's bounds, so bounds from -1 to 1 with a pivot of
    // 0.5 give an offset of 1 mesh unit. The Z offset is applied with the opposite sign.
    const Vector3f size(extent(settings.meshBoundsMin.x, settings.meshBoundsMax.x),
                        extent(settings.meshBoundsMin.y, settings.meshBoundsMax.y),
                        extent(settings.meshBoundsMin.z, settings.meshBoundsMax.z));
    in.pivotOffset[0] = settings.pivot.x * size.x;
    in.pivotOffset[1] = settings.pivot.y * size.y;
    in.pivotOffset[2] = -settings.pivot.z * size.z;
    in.flip[0] = settings.flip.x, in.flip[1] = settings.flip.y, in.flip[2] = settings.flip.z;
    in.scale[0] = params.systemScale.x, in.scale[1] = params.systemScale.y, in.scale[2] = params.systemScale.z;
    in.negateRotation = (params.geometryFlags & kGeometryShapeAlignsToDirection) != 0;

    // The frame by alignment; View also for unknown values and for Facing in shadow passes.
    const bool shadows = (params.geometryFlags & kGeometryForShadowCasters) != 0;
    int32_t alignment = settings.renderAlignment;
    if (alignment < 0 || alignment > kParticleAlignVelocity || (alignment == kParticleAlignFacing && shadows))
        alignment = kParticleAlignView;
    MeshFrame frameKind = kMeshFrameFixed;
    const float* cm = params.cameraMatrix.m_Data;
    const float* sm = params.simulationMatrix.m_Data;
    // The identity is set before the switch: it is the whole answer for World, and the facing and
    // velocity frames are worked out later per particle.
    float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::memcpy(in.frame, identity, sizeof(identity));
    switch (alignment)
    {
        case kParticleAlignWorld: break;
        case kParticleAlignLocal:
            if ((params.geometryFlags & kGeometryLocalSimulation) != 0)
            {
                // The matrix columns are taken without normalising and bring their own scale, so
                // the system scale is set to one to keep it from being applied on top.
                for (int32_t c = 0; c < 3; ++c)
                    for (int32_t r = 0; r < 3; ++r)
                        in.frame[c][r] = sm[4 * c + r];
                in.scale[0] = in.scale[1] = in.scale[2] = 1.0f;
            }
            else
            {
                // Only the system's rotation makes the frame here, so in.scale keeps the system
                // scale set above.
                const Quaternionf& q = params.systemRotation;
                V3 columns[3];
                QuaternionColumns(q.x, q.y, q.z, q.w, columns);
                for (int32_t c = 0; c < 3; ++c)
                    Store(in.frame[c], columns[c]);
            }
            break;
        case kParticleAlignFacing: frameKind = kMeshFrameFacing; break;
        case kParticleAlignVelocity: frameKind = kMeshFrameVelocity; break;
        default:
            // The camera's axes, with the third one negated, so that the mesh's Z points along the
            // camera's negative Z.
            for (int32_t c = 0; c < 3; ++c)
                for (int32_t r = 0; r < 3; ++r)
                    in.frame[c][r] = (c == 2 ? -1.0f : 1.0f) * cm[4 * c + r];
            break;
    }
    // Roll is taken out only for the two alignments that follow the camera. In the other cases
    // in.roll is not written, so the value it was constructed with stands.
    if ((alignment == kParticleAlignView || alignment == kParticleAlignFacing) && !settings.allowRoll)
        in.roll = ComputeCameraRollAngle(params.cameraRotation);
    return frameKind;
}

// The renderer's mesh a particle draws with: its choice among several, clamped to the meshes
// there are; the first with one mesh.
uint32_t MeshOfParticle(const ParticleMeshInfo& info, const ParticleSystemParticles& ps, size_t index)
{
    // The choice has to be the same each time it is asked for a particle, because WriteMeshCopies
    // asks once while counting and again while writing.
    if (info.meshCount <= 1)
        return 0u;
    return std::min<uint32_t>(ChooseParticleMesh(info.meshCount, ps, index), uint32_t(info.meshCount - 1));
}

// One instance record per particle (in sorted order), grouped by mesh: the axes, the translation,
// the colour, then the frame (no custom streams) or the particle's record with its velocity,
// speed and centre fields.
void WriteInstanceRecords(const ParticleMeshInfo& info, const ParticleGeometryParams& params, const ParticleSystemParticles& ps,
                          const ParticleScratch& scratch, MeshFrame frameKind, const MeshTransformInputs& in, uint8_t* records, uint32_t m,
                          const StreamPointerTable& table, uint8_t* vertices)
{
    const size_t n = ps.GetCount();
    // The first slot of each mesh's group is the sum of the instance counts before it: counts 10,
    // 5 and 7 start at 0, 10 and 15. The groups stay apart only if instanceCount equals the number
    // of particles that choose the mesh, and there is room for four meshes. Within a group the
    // sorted order is kept.
    int32_t cursors[4] = {0, 0, 0, 0};
    for (int32_t k = 1; k < info.meshCount && k < 4; ++k)
        cursors[k] = cursors[k - 1] + info.meshes[k - 1].instanceCount;
    // Bytes 0 to 47 hold the axes and the translation, and the colour follows at 48. With custom
    // streams but no colour stream, the record moves up from byte 52 to 48, and the instance
    // layout has to agree with that.
    const bool colourWritten = m == 0 || table.slots[kStreamColor] != nullptr;
    for (size_t slot = 0; slot < n; ++slot)
    {
        const size_t i = scratch.sortPairs != nullptr ? scratch.sortPairs[slot].index : slot;
        MeshParticleTransform t;
        BuildMeshParticleTransform(frameKind, in, params, ps, i, t);
        const uint32_t k = MeshOfParticle(info, ps, i);
        uint8_t* out = vertices + size_t(cursors[k]++) * info.instanceStride;
        for (int32_t c = 0; c < 3; ++c)
            std::memcpy(out + 12 * c, t.axes[c], 12);
        std::memcpy(out + 36, t.translation, 12);
        if (colourWritten)
            std::memcpy(out + 48, &scratch.colors[i], 4);
        if (m == 0)
        {
            const float frame = scratch.frames != nullptr ? scratch.frames[i] * params.frameCount : 0.0f;
            std::memcpy(out + 52, &frame, 4);
            continue;
        }
        // Records are stored by particle index and not by sorted slot, so i selects the record
        // while the group's cursor selects the output place.
        uint8_t* record = records + i * m;
        const V3 velocity{ps.m_Velocity[0][i] + ps.m_AnimatedVelocity[0][i],
                          ps.m_Velocity[1][i] + ps.m_AnimatedVelocity[1][i],
                          ps.m_Velocity[2][i] + ps.m_AnimatedVelocity[2][i]};
        const V3 orientation[3] = {Load(t.orientation[0]), Load(t.orientation[1]), Load(t.orientation[2])};
        const V3 turned = InFrame(orientation, velocity);
        if (table.slots[kStreamVelocity] != nullptr)
            std::memcpy(record + (table.slots[kStreamVelocity] - records), &turned, 12);
        if (table.slots[kStreamSpeed] != nullptr)
        {
            const float sq = Dot(turned, turned);
            // The test also turns a NaN length into a speed of zero.
            const float speed = sq > 0.0f ? std::sqrt(sq) : 0.0f;
            std::memcpy(record + (table.slots[kStreamSpeed] - records), &speed, 4);
        }
        if (table.slots[kStreamCenter] != nullptr)
            std::memcpy(record + (table.slots[kStreamCenter] - records), t.translation, 12);
        if (m >= 4)
            std::memcpy(out + (colourWritten ? 52 : 48), record, m / 4 * 4);
    }
}

// One copy of its mesh per particle (in sorted order) with the mesh's indices shifted behind the
// vertices written before, up to the output's index width.
void WriteMeshCopies(const ParticleMeshInfo& info, const ParticleGeometryParams& params, const ParticleSystemParticles& ps,
                     const ParticleScratch& scratch, const ParticleRendererSettings& settings, const MeshSheetInputs& sheet, MeshFrame frameKind,
                     const MeshTransformInputs& in, uint8_t* records, uint32_t m, const StreamPointerTable& table, uint8_t* vertices,
                     uint8_t* indices, bool supports32BitIndices)
{
    const size_t n = ps.GetCount();
    const bool multi = info.meshCount > 1;
    const bool sheetActive = (params.geometryFlags & kGeometryTextureSheetActive) != 0;
    // The vertex total has to stay below this limit. With 16-bit indices and a mesh of 1000
    // vertices, 65 copies fit: the 66th would make 66000, which is not below 65535.
    const uint64_t limit = supports32BitIndices ? 0xFFFFFFFFull : 0xFFFFull;
    uint64_t base = 0;
    uint8_t* cursor = vertices;
    uint8_t* indexCursor = indices;
    const bool wide = info.outputIndexFormat == 1;
    // The renderer sized this job's buffers by walking the particles in index order before
    // they were sorted. With several meshes of different sizes the sorted walk could fit other
    // particles than that count (writing past the buffers or leaving counted indices unwritten),
    // so the sorted copies take exactly the particles of the index-order walk.
    size_t fitted = n;
    // With a single mesh every particle costs the same, so any order fits the same number of
    // copies; unsorted particles are already in index order. Only the remaining case needs the
    // extra walk.
    const bool sortedSeveral = multi && scratch.sortPairs != nullptr;
    if (sortedSeveral)
    {
        // Uses the same test as the writing loop below. With particles of 60000, 5000 and 1000
        // vertices and the 16-bit limit, the walk stops at the third and fitted is 2. Sorted with
        // the third first, an unfiltered loop would have drawn the third and the first instead.
        uint64_t counted = 0;
        for (fitted = 0; fitted < n; ++fitted)
        {
            const uint32_t k = MeshOfParticle(info, ps, fitted);
            if (counted + uint64_t(info.meshes[k].vertexCount) >= limit)
                break;
            counted += uint64_t(info.meshes[k].vertexCount);
        }
    }
    for (size_t slot = 0; slot < n; ++slot)
    {
        const size_t i = scratch.sortPairs != nullptr ? scratch.sortPairs[slot].index : slot;
        if (i >= fitted)
            continue;
        MeshParticleTransform t;
        BuildMeshParticleTransform(frameKind, in, params, ps, i, t);
        const uint32_t k = MeshOfParticle(info, ps, i);
        const ParticleMeshEntry& entry = info.meshes[k];
        const uint64_t v = entry.vertexCount;
        // Ends the loop at the first copy that does not fit, even if a later, smaller mesh would.
        // When sorted particles were filtered by fitted this does not trigger, as their whole
        // total is below the limit.
        if (base + v >= limit)
            break;
        cursor = EmitMeshParticleVertices(entry, i, scratch.colors[i], settings, t, ps, records, m, table, sheetActive ? &sheet : nullptr, cursor);
        const int32_t count = entry.indexCount;
        for (int32_t e = 0; e + 2 < count; e += 3)
            for (int32_t c = 0; c < 3; ++c)
            {
                // Mesh indices count from the copy's own first vertex, so base moves them behind
                // the earlier copies: with 24 vertices per mesh, index 5 of the third copy becomes
                // 53. The width written follows outputIndexFormat while the limit follows
                // supports32BitIndices; the two have to agree, or the narrowing below would cut
                // indices.
                const uint32_t source =
                    entry.indexFormat == 1 ? static_cast<const uint32_t*>(entry.indices)[e + c] : static_cast<const uint16_t*>(entry.indices)[e + c];
                const uint32_t value = source + uint32_t(base);
                if (wide)
                    indexCursor = Put(indexCursor, value);
                else
                    indexCursor = Put(indexCursor, uint16_t(value));
            }
        // A count that is not a multiple of three still advances by the whole list.
        indexCursor += size_t(count % 3) * (wide ? 4 : 2);
        base += v;
    }
}
} // namespace

// Fills the buffers the caller has sized. The instanced path writes vertices only and leaves the
// index buffer alone. With no particles or no mesh, both buffers stay untouched.
void WriteMeshParticles(const ParticleMeshInfo& info, const ParticleGeometryParams& params, const ParticleSystemParticles& ps,
                        const ParticleScratch& scratch, const ParticleRendererSettings& settings, const MeshSheetInputs& sheet, uint8_t* vertices,
                        uint8_t* indices, bool supports32BitIndices)
{
    const size_t n = ps.GetCount();
    if (n == 0 || info.meshCount < 1)
        return;
    MeshTransformInputs in;
    const MeshFrame frameKind = PrepareTransformInputs(params, settings, in);

    // The custom stream records of all particles.
    const uint32_t m = settings.useCustomVertexStreams ? settings.texCoordBytes : 0;
    // Room for the particle count rounded up to a multiple of four, and at least one byte per
    // particle so that the size is not zero without custom streams. Ten particles with 20-byte
    // records take 12 * 20 = 240 bytes and stay on the stack; from 1985 bytes on the heap is used.
    const size_t recordBytes = RoundUpToMultiple(n, 4) * std::max<uint32_t>(m, 1);
    alignas(16) uint8_t stackRecords[2000];
    uint8_t* records = stackRecords;
    void* heapRecords = nullptr;
    if (recordBytes + 15 >= sizeof(stackRecords))
        records = static_cast<uint8_t*>(heapRecords = VZ_MALLOC_ALIGNED(kMemTempAlloc, recordBytes, 16));
    StreamPointerTable table;
    // Cleared first, because the writers take a null slot to mean an absent stream, and the
    // normal, tangent and colour slots are consulted even without custom streams.
    std::fill(std::begin(table.slots), std::end(table.slots), nullptr);
    // Has to run before either writer: it sets up the table they take field offsets from, and they
    // then add the fields that need the particle's transform to the same records.
    WriteVertexStreamRecords(settings.effectiveStreams, records, m, ps.m_Uses3DRotation, params, &info, ps, scratch, table, info.instanced != 0);

    if (info.instanced != 0)
        WriteInstanceRecords(info, params, ps, scratch, frameKind, in, records, m, table, vertices);
    else
        WriteMeshCopies(info, params, ps, scratch, settings, sheet, frameKind, in, records, m, table, vertices, indices, supports32BitIndices);
    // Freed only after the writers are done, as they copy out of the records. The pointer is null
    // when the stack array was used.
    if (heapRecords != nullptr)
        VZ_FREE(kMemTempAlloc, heapRecords);
}
