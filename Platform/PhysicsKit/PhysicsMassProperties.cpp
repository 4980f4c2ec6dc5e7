// The mass frame of a body from its shapes: volume-shared mass, the centre of mass and the
// inertia tensor about it, diagonalised by Jacobi rotations into the mass frame's rotation.
#include <cmath>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace physx
{
namespace
{
// Reduces each box or convex mesh shape of a body to an oriented box, then sums those boxes into
// one centre, one tensor and one mass frame. setMassAndUpdateInertia drives this: ShapeBox
// supplies the pieces, ToMatrix turns each piece's own inertia into body axes, Diagonalise splits
// the summed tensor, and FromMatrix packs the eigenvectors into the pose's rotation. The centre
// has to be settled before the tensor, which is measured about it. addForceAtPos later reads the
// stored centre back to find the lever arm of a force.
typedef float Matrix3[3][3];

// The rotation matrix of a unit quaternion (columns are the turned axes).
void ToMatrix(const PxQuat& q, Matrix3& m)
{
    const PxVec3 axes[3] = {q.getBasisVector0(), q.getBasisVector1(), q.getBasisVector2()};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m[row][column] = axes[column][row];
}

// Expects a proper rotation with the turned axes as columns. Each branch takes the root of the
// component that is surely not small, since the other three are divided by it. The identity has
// trace 3, so s = 4 and w = 1; a half turn about x has diagonal (1, -1, -1) and trace -1, so the
// second branch gives s = 4, x = 1, w = 0.
PxQuat FromMatrix(const Matrix3& m)
{
    PxQuat q;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = PxQuat((m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s);
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = PxQuat(0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s);
    }
    else if (m[1][1] > m[2][2])
    {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = PxQuat((m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s);
    }
    else
    {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = PxQuat((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s);
    }
    return q.getNormalized();
}

// Eigenvalues of the symmetric matrix into diagonal, its eigenvectors as the columns of axes (a
// proper rotation).
void Diagonalise(Matrix3 a, PxVec3& diagonal, Matrix3& axes)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axes[i][j] = i == j ? 1.0f : 0.0f;
    // Each turn zeroes one off-diagonal pair but may refill another, hence repeated sweeps. The
    // array parameter is a pointer, so the caller's matrix is overwritten.
    for (int sweep = 0; sweep < 24; ++sweep)
    {
        const float off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (off < 1e-12f)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q)
            {
                // Nothing is left to zero here, and theta below divides by this element.
                if (std::fabs(a[p][q]) < 1e-20f)
                    continue;
                const float theta = (a[q][q] - a[p][p]) / (2.0f * a[p][q]);
                // The smaller root of t * t + 2 * theta * t - 1 = 0 keeps the turn within 45
                // degrees. With both diagonal entries 2 and the off-diagonal 1, theta = 0 and t =
                // 1, leaving 1 and 3 on the diagonal.
                const float t = (theta >= 0 ? 1.0f : -1.0f) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
                const float c = 1.0f / std::sqrt(t * t + 1.0f);
                const float s = t * c;
                for (int k = 0; k < 3; ++k)
                {
                    const float kp = a[k][p], kq = a[k][q];
                    a[k][p] = c * kp - s * kq;
                    a[k][q] = s * kp + c * kq;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const float pk = a[p][k], qk = a[q][k];
                    a[p][k] = c * pk - s * qk;
                    a[q][k] = s * pk + c * qk;
                }
                // The same turn is gathered into axes, so column k stays paired with diagonal
                // entry k.
                for (int k = 0; k < 3; ++k)
                {
                    const float kp = axes[k][p], kq = axes[k][q];
                    axes[k][p] = c * kp - s * kq;
                    axes[k][q] = s * kp + c * kq;
                }
            }
    }
    diagonal = PxVec3(a[0][0], a[1][1], a[2][2]);
    // A reflection is no rotation: turn the last axis round.
    const PxVec3 x(axes[0][0], axes[1][0], axes[2][0]), y(axes[0][1], axes[1][1], axes[2][1]), z(axes[0][2], axes[1][2], axes[2][2]);
    // A negated eigenvector keeps its eigenvalue, so diagonal needs no change.
    if (x.cross(y).dot(z) < 0)
        for (int k = 0; k < 3; ++k)
            axes[k][2] = -axes[k][2];
}

// A shape's box in the body's frame: centre, half extents and rotation.
bool ShapeBox(const PxShape& shape, PxVec3& centre, PxVec3& half, PxQuat& rotation)
{
    const PxTransform local = shape.getLocalPose();
    PxBoxGeometry box;
    PxConvexMeshGeometry convex;
    if (shape.getBoxGeometry(box))
    {
        centre = local.p;
        half = box.halfExtents;
        rotation = local.q;
        return true;
    }
    // A convex mesh is represented by its scaled local bounds, so its volume and inertia are those
    // of that box.
    if (shape.getConvexMeshGeometry(convex) && convex.convexMesh != nullptr)
    {
        const PxBounds3& bounds = convex.convexMesh->getLocalBounds();
        const PxVec3 s = convex.scale.scale;
        const PxVec3 c = bounds.getCenter(), e = bounds.getExtents();
        centre = local.transform(PxVec3(c.x * s.x, c.y * s.y, c.z * s.z));
        // A negative scale mirrors the centre, but the extents must stay positive or the piece's
        // volume could turn negative.
        half = PxVec3(std::fabs(e.x * s.x), std::fabs(e.y * s.y), std::fabs(e.z * s.z));
        rotation = local.q;
        return true;
    }
    return false;
}
} // namespace

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidDynamic& body, float mass, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    if (!body.setMass(mass))
        return false;
    struct Piece
    {
        PxVec3 centre, half;
        PxQuat rotation;
        float volume;
    };
    Piece pieces[64];
    PxU32 count = 0;
    float volume = 0;
    PxShape* shapes[16];
    for (PxU32 start = 0; start < body.getNbShapes(); start += 16)
    {
        const PxU32 got = body.getShapes(shapes, 16, start);
        for (PxU32 i = 0; i < got && count < 64; ++i)
        {
            const PxShapeFlags flags = shapes[i]->getFlags();
            if (!includeNonSimShapes && (flags & PxShapeFlag::eSIMULATION_SHAPE) == 0)
                continue;
            Piece piece;
            // Other geometries yield no box and take no share of the mass.
            if (!ShapeBox(*shapes[i], piece.centre, piece.half, piece.rotation))
                continue;
            // Half extents 1, 2, 3 give 2 * 4 * 6 = 48.
            piece.volume = 8.0f * piece.half.x * piece.half.y * piece.half.z;
            pieces[count++] = piece;
            volume += piece.volume;
        }
    }
    // The negated test also catches NaN; the divisions by volume below rely on this.
    if (count == 0 || !(volume > 0) || !std::isfinite(volume))
        return false;
    PxVec3 centreOfMass(0, 0, 0);
    if (massLocalPose != nullptr)
        centreOfMass = *massLocalPose;
    else
    {
        // Volumes 1 and 3 at x = 0 and x = 4 put the centre at x = 3.
        for (PxU32 i = 0; i < count; ++i)
            centreOfMass += pieces[i].centre * (pieces[i].volume / volume);
    }
    Matrix3 tensor = {};
    for (PxU32 i = 0; i < count; ++i)
    {
        const Piece& piece = pieces[i];
        const float m = mass * piece.volume / volume;
        const PxVec3 h2(piece.half.x * piece.half.x, piece.half.y * piece.half.y, piece.half.z * piece.half.z);
        // A solid box about its own centre: mass 12 with half extents 1, 2, 3 gives (52, 40, 20).
        const PxVec3 own(m / 3.0f * (h2.y + h2.z), m / 3.0f * (h2.x + h2.z), m / 3.0f * (h2.x + h2.y));
        Matrix3 r;
        ToMatrix(piece.rotation, r);
        const PxVec3 d = piece.centre - centreOfMass;
        const float dd = d.dot(d);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
            {
                float turned = 0;
                for (int k = 0; k < 3; ++k)
                    turned += r[a][k] * own[k] * r[b][k];
                // Parallel axis theorem: mass 2 at d = (3, 0, 0) adds nothing about x and 18 about
                // y and z.
                tensor[a][b] += turned + m * ((a == b ? dd : 0.0f) - d[a] * d[b]);
            }
    }
    PxVec3 diagonal;
    Matrix3 axes;
    Diagonalise(tensor, diagonal, axes);
    // The rotation and diagonal belong together: the moments are given along the axes of this
    // pose.
    body.setCMassLocalPose(PxTransform(centreOfMass, FromMatrix(axes)));
    return body.setMassSpaceInertiaTensor(diagonal);
}
bool PxRigidBodyExt::addForceAtPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& position, PxForceMode::Enum mode, bool wakeup)
{
    // Force and position are in world space, so the local centre of mass goes through the body's
    // pose first.
    const PxVec3 centreOfMass = body.getGlobalPose().transform(body.getCMassLocalPose().p);
    const PxVec3 torque = (position - centreOfMass).cross(force);
    // Tested before anything is applied, so a rejected call leaves the body untouched.
    if (!torque.isFinite())
    {
        KIT_INVALID("PxRigidBodyExt::addForceAtPos: not finite");
        return false;
    }
    if (!body.addForce(force, mode, wakeup))
        return false;
    return body.addTorque(torque, mode, wakeup);
}
} // namespace physx
