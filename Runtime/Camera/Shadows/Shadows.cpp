// Shadow map set-up on the main thread and the preparation job that computes each split's
// matrices and caster masks.
#include "Runtime/Camera/Shadows/Shadows.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Geometry/Capsule.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Turns one light's culled casters into everything needed to draw its shadow map: texture size and
// format, split matrices, culling planes and a mask of splits for each caster. PrepareShadowMap
// does the quick decisions on the calling thread, stores them in a reference-counted header and
// schedules PrepareShadowMapJob. The job copies the light, gathers caster passes and bounds, then
// ComputeShadowSplits branches into directional cascades, six cube faces or a single spot view.
// Header, light and settings snapshot are the shared state, so results written by the job may be
// read only once prepareFence has completed.
ProfilerMarker s_PrepareShadowMapMarker(kProfilerCategoryRender, "Shadows.PrepareShadowmap");

// At or below this fraction of the near-to-far range the shadowed depth has collapsed, and
// FitCascade leaves the cascade unused rather than fit an empty slice.
constexpr float kMinSplitFraction = 1e-5f;

// Rounds up and leaves exact powers alone: 600 gives 1024, 1024 stays 1024. The bound of 1 << 30
// stops the shift before it would overflow a signed 32-bit value.
int32_t NextPowerOfTwo(int32_t x)
{
    if (x <= 0)
        return 0;
    int32_t p = 1;
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

// The cascade grid: columns and rows per cascade count.
void CascadeGrid(int32_t cascades, int32_t& columns, int32_t& rows)
{
    // Two cascades lie side by side and four form a square; other counts keep this single tile.
    columns = rows = 1;
    if (cascades == 2)
        columns = 2;
    else if (cascades == 4)
        columns = rows = 2;
}

// The projection as the device uses it (as the device converts every projection it is given):
// depth mapped to 0..1, or 1..0 with reversed depth, unless projections are already in the
// device's range.
Matrix4x4f DeviceProjection(const Matrix4x4f& projection, const ShadowSettingsSnapshot& settings)
{
    Matrix4x4f m = projection;
    for (int32_t column = 0; column < 4; ++column)
    {
        // Clip depth is z / w, so blending the z row with the w row remaps it. At the near plane z
        // = -w, giving 0, or w (depth 1) when reversed; at the far plane z = w, giving depth 1, or
        // 0 when reversed. A projection already in the device's range needs at most its z negated.
        const float z = projection.Get(2, column), w = projection.Get(3, column);
        if (settings.projectionInDeviceRange)
            m.Get(2, column) = settings.reversedDepth ? -z : z;
        else
            m.Get(2, column) = (settings.reversedDepth ? -0.5f : 0.5f) * z + 0.5f * w;
    }
    return m;
}

// Clip space to texture space: x and y scaled by 0.5 and biased by 0.5, and depth too where the
// device's clip depth runs from -1 to 1 (the OpenGL family).
Matrix4x4f ShadowTextureMatrix(const ShadowSettingsSnapshot& settings)
{
    // Example: a clip x of -1 becomes 0 and a clip x of 1 becomes 1.
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = 0.5f;
    m.Get(0, 3) = m.Get(1, 3) = 0.5f;
    if (settings.clipDepthMinusOneToOne)
    {
        m.Get(2, 2) = 0.5f;
        m.Get(2, 3) = 0.5f;
    }
    return m;
}

// Applies the view first, then the device projection, then the texture mapping. The depth a
// receiver computes therefore follows the same convention as the depth the device stores; changing
// one side alone would break the comparison.
Matrix4x4f WorldToShadow(const Matrix4x4f& projection, const Matrix4x4f& view, const ShadowSettingsSnapshot& settings)
{
    Matrix4x4f clip, result;
    MultiplyMatrices4x4(DeviceProjection(projection, settings), view, clip);
    MultiplyMatrices4x4(ShadowTextureMatrix(settings), clip, result);
    return result;
}

// The matrix that maps every point to (0, 0, d, 1): unused cascades sample nothing.
Matrix4x4f NoShadowMatrix(bool reversedDepth)
{
    Matrix4x4f m;
    for (float& value : m.m_Data)
        value = 0.0f;
    // This is the near-plane depth in either convention, so no stored caster can be closer to the
    // light than the sampled point.
    m.Get(2, 3) = reversedDepth ? 1.0f : 0.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

// Places the centre of the cull sphere as a fraction of the shadow distance, for
// CullSphereDepthFraction. A 60 degree field of view gives (1 - 60/180) * 0.4, about 0.27; wider
// views pull it towards the camera, down to 0 at 180 degrees.
float CascadeBlendFactor(const ShadowCullingCameraData& camera)
{
    return camera.orthographic ? 0.4f : std::clamp(1.0f - camera.fieldOfView / 180.0f, 0.0f, 1.0f) * 0.4f;
}

// True when the box lies wholly behind at least one plane, with normals pointing inwards. The test
// is conservative: a box beyond a corner of the volume can straddle the planes and still count as
// inside. With no planes nothing is rejected.
bool BoxOutsidePlanes(const AABB& box, const Plane* planes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const Plane& p = planes[i];
        // Half the box's size measured along the plane normal, so the distance of its most inward
        // corner is the centre distance plus r.
        const float r =
            std::fabs(p.m_Normal.x) * box.m_Extent.x + std::fabs(p.m_Normal.y) * box.m_Extent.y + std::fabs(p.m_Normal.z) * box.m_Extent.z;
        if (p.GetDistanceToPoint(box.m_Center) + r < 0.0f)
            return true;
    }
    return false;
}

// Rotates into the light's axes without subtracting the light's position. FitCascade undoes it by
// summing the axes weighted by the coordinates, which relies on the axes being orthonormal.
Vector3f ToLight(const Matrix4x4f& lightMatrix, const Vector3f& p)
{
    return Vector3f(Dot(lightMatrix.GetAxisX(), p), Dot(lightMatrix.GetAxisY(), p), Dot(lightMatrix.GetAxisZ(), p));
}

// Fits cascade index (tile column, row) of a directional light.
void FitCascade(ShadowMapJobHeader& header, int32_t index, int32_t column, int32_t row, const ShadowCasterBounds& casterBox, float t)
{
    ShadowCascade& cascade = header.cascades[index];
    const ShadowSettingsSnapshot& settings = header.settings;
    const ShadowCullingCameraData& camera = header.camera;
    cascade.casterPlaneCount = 0;
    // With nothing to cast, the cascade gets a harmless valid projection and stays out of use,
    // keeping the no-shadow matrix that ComputeShadowSplits stored beforehand.
    if (IsEmptyCasterBounds(casterBox))
    {
        cascade.view.SetIdentity();
        cascade.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
        return;
    }
    const float nearP = camera.projectionNear, farP = camera.projectionFar;
    // Share of the camera's depth range that receives shadows. With near 1, far 101, shadow
    // distance 51 and t = 1 it is 50 / 100 = 0.5; a cascade with ratios 0 to 0.25 then covers
    // depths 1 to 13.5.
    const float f = (t * camera.shadowDistance - nearP) / (farP - nearP);
    if (f <= kMinSplitFraction)
        return;
    float sliceNear = nearP + (farP - nearP) * f * header.splitRatios[index];
    float sliceFar = nearP + (farP - nearP) * f * header.splitRatios[index + 1];
    Matrix4x4f viewProjection, clipToWorld;
    MultiplyMatrices4x4(camera.projection, camera.worldToCamera, viewProjection);
    Matrix4x4f::InvertGeneral(viewProjection, clipToWorld);
    Vector3f frustum[8], slice[8];
    ExtractFrustumCorners(clipToWorld, frustum);
    // The slice is given as fractions between the near and far planes, because the corners are
    // those of the full frustum.
    GetFrustumSlice(frustum, slice, (sliceNear - nearP) / (farP - nearP), (sliceFar - nearP) / (farP - nearP));
    const Matrix4x4f& light = header.lightMatrix;
    const Vector3f axisX = light.GetAxisX(), axisY = light.GetAxisY(), axisZ = light.GetAxisZ();
    Vector3f lightMin, lightMax;
    // Mode 1 fits a bounding sphere, whose size does not depend on how the camera is turned, so
    // the texel size holds steady under rotation. The other mode fits the slice and the caster box
    // tightly, gaining resolution but changing size as the view moves.
    if (header.shadowProjection == 1)
    {
        Vector3f centre;
        float radius;
        BoundingSphereOfFrustumSlice(slice, centre, radius);
        const Vector3f c = ToLight(light, centre);
        lightMin = c - Vector3f(radius, radius, radius);
        lightMax = c + Vector3f(radius, radius, radius);
        const Vector3f forward = camera.cameraToWorld.GetAxisZ() * -1.0f;
        // The sphere reaches deeper than the slice it encloses, so the far limit moves to the
        // sphere's far side, but not past the shadow distance. AssignCastersToCascades places the
        // cascade's far culling plane with this value.
        sliceFar = std::min(camera.shadowDistance, radius + std::fabs(Dot(centre - camera.position, forward)));
        cascade.sphereCenter = centre;
        cascade.sphereRadius = radius;
        cascade.sphereRadiusSq = radius * radius;
    }
    else
    {
        dynamic_array<Vector3f> points(kMemTempAlloc);
        ExtrudeFrustumInsideBox(slice, axisZ, casterBox, points);
        // No points means the slice has nothing to fit against the caster box, so the cascade is
        // left unused as for empty bounds.
        if (points.empty())
        {
            cascade.view.SetIdentity();
            cascade.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
            return;
        }
        lightMin = kVector3Infinity;
        lightMax = -kVector3Infinity;
        for (const Vector3f& p : points)
        {
            const Vector3f l = ToLight(light, p);
            lightMin = Vector3f(std::min(lightMin.x, l.x), std::min(lightMin.y, l.y), std::min(lightMin.z, l.z));
            lightMax = Vector3f(std::max(lightMax.x, l.x), std::max(lightMax.y, l.y), std::max(lightMax.z, l.z));
        }
    }
    // The caster box along the light reaches into the depth range: casters between the light and
    // the slice throw their shadows into it.
    Vector3f boxCorners[8];
    casterBox.GetCorners(boxCorners);
    // Only the near side is extended: a caster beyond the far side of the fitted volume lies
    // downstream of the light and cannot shadow it.
    for (const Vector3f& corner : boxCorners)
        lightMin.z = std::min(lightMin.z, Dot(axisZ, corner));
    Vector3f extent = lightMax - lightMin;
    const float tileW = float(header.tileWidth), tileH = float(header.tileHeight);
    // Cascades share one texture, so each gets a margin of ten texels, five on each side, to keep
    // filtering near an edge inside its own tile. An extent of 100 over 1024 texels grows by about
    // 0.98.
    if (header.cascadeCount > 1)
    {
        extent.x += extent.x / tileW * 10.0f;
        extent.y += extent.y / tileH * 10.0f;
    }
    // Computed after the margin is added, because the snapping below must use the texel size of
    // the final projection.
    cascade.texelSize = Vector2f(extent.x / tileW, extent.y / tileH);
    Vector3f centre = (lightMin + lightMax) * 0.5f;
    // Whole texels on the light's x and y axes: static shadows do not shimmer as the camera moves.
    if (cascade.texelSize.x > 0.0f)
        centre.x -= std::fmod(centre.x, cascade.texelSize.x);
    // Example: with texels of 0.25, a centre of 10.37 has a remainder of 0.12 and moves to 10.25.
    // The check avoids a remainder by zero, which would give NaN.
    if (cascade.texelSize.y > 0.0f)
        centre.y -= std::fmod(centre.y, cascade.texelSize.y);
    // The floor keeps near and far apart when the contents are flat along the light.
    const float halfDepth = std::max(extent.z * 0.5f, 1e-4f);
    const Vector3f worldCentre = axisX * centre.x + axisY * centre.y + axisZ * centre.z;
    // The eye sits 1.2 half-depths before the centre, so the contents span 0.2 to 2.2 half-depths
    // from it and the planes at 0.1 and 2.3 leave a margin at both ends. For a half-depth of 50,
    // the contents lie at 10 to 110 between planes at 5 and 115.
    const Vector3f eye = worldCentre - axisZ * (1.2f * halfDepth);
    // A positive near plane offset pulls the near plane back towards the light by ten units per
    // unit of offset. The result may be negative, which an orthographic projection allows.
    cascade.projection.SetOrtho(-extent.x * 0.5f,
                                extent.x * 0.5f,
                                -extent.y * 0.5f,
                                extent.y * 0.5f,
                                0.1f * halfDepth - 10.0f * std::max(header.shadowNearPlaneOffset, 0.0f),
                                2.3f * halfDepth);
    Matrix4x4f frame, inverse;
    frame.SetBasisColumnsAndPosition(eye, axisX, axisY, axisZ);
    Matrix4x4f::InvertAffine(frame, inverse);
    // The frame looks along the light's positive z axis while view space looks down negative z, so
    // z is negated after the inverse is applied.
    cascade.view.SetIdentity();
    cascade.view.Get(2, 2) = -1.0f;
    cascade.view.MultiplyInPlace(inverse);
    // Shrinks the 0..1 texture range into this cascade's tile. In a 2 by 2 grid, column 1 and row
    // 1 map x to 0.5 * x + 0.5. It must come after the texture mapping, since its offsets are in
    // texture space.
    Matrix4x4f tile;
    tile.SetIdentity();
    tile.Get(0, 0) = 1.0f / float(header.columns);
    tile.Get(1, 1) = 1.0f / float(header.rows);
    tile.Get(0, 3) = float(column) / float(header.columns);
    tile.Get(1, 3) = float(row) / float(header.rows);
    MultiplyMatrices4x4(tile, WorldToShadow(cascade.projection, cascade.view, settings), cascade.worldToShadow);
    cascade.shadowNear = cascade.projection.Get(2, 3);
    cascade.shadowFar = 2.3f * halfDepth;
    cascade.sliceNear = sliceNear;
    cascade.sliceFar = sliceFar;
    // CascadeMask compares caster centres with this sphere in the light's axes; storing the centre
    // that way saves rotating it for each caster.
    cascade.sphereCenterLight = ToLight(light, cascade.sphereCenter);
    // Set only once the fit is complete, so the early returns leave the cascade skipped by the
    // caster tests.
    cascade.inUse = true;
}

// The depth fraction at which the frustum's far corner reaches the cull sphere (projection mode 1).
float CullSphereDepthFraction(const ShadowMapJobHeader& header)
{
    if (header.shadowProjection != 1)
        return 1.0f;
    // Multiplying the inverse projection by (1, 1, 1, 1) yields the view-space position of a far
    // corner, so each component is just the sum of a row.
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(header.camera.projection, inverse);
    const float x = inverse.Get(0, 0) + inverse.Get(0, 1) + inverse.Get(0, 2) + inverse.Get(0, 3);
    const float y = inverse.Get(1, 0) + inverse.Get(1, 1) + inverse.Get(1, 2) + inverse.Get(1, 3);
    const float z = inverse.Get(2, 0) + inverse.Get(2, 1) + inverse.Get(2, 2) + inverse.Get(2, 3);
    const float w = inverse.Get(3, 0) + inverse.Get(3, 1) + inverse.Get(3, 2) + inverse.Get(3, 3);
    // A zero w puts the corner at infinity; the full shadow distance is used then.
    if (std::fabs(w) <= 1e-7f)
        return 1.0f;
    const Vector3f p(x / w, y / w, z / w);
    const float ratio = Magnitude(p) / header.camera.projectionFar;
    const float G = ratio * ratio;
    const float g = CascadeBlendFactor(header.camera);
    // In units of the shadow distance the sphere is centred at depth g with radius 1 - g. A corner
    // at depth f satisfies (f - g)^2 + (G - 1) * f^2 = (1 - g)^2, and this is the positive root. G
    // = 1 gives 1; G = 2 with g = 0.25 gives about 0.64, so wide frusta shorten the cascades.
    return (g + std::sqrt(g * g + G * (1.0f - 2.0f * g))) / G;
}

// How far the caster's shadow can travel along the light before it leaves the camera's frustum.
float ShadowReach(const ShadowMapJobHeader& header, const Vector3f& centre, float radius)
{
    const Ray ray(centre, header.direction);
    int32_t hit = -1;
    float t = IntersectRayPlanesNearest(ray, header.camera.shadowPlanes, 6, hit);
    if (hit < 0)
        t = 0.0f;
    // Distance to the plane over distance along the ray is the sine of the angle at which the ray
    // meets the plane.
    const float s = hit >= 0 ? std::fabs(header.camera.shadowPlanes[hit].GetDistanceToPoint(centre)) / (t + 0.0001f) : 0.0f;
    // The caster has width, so the sweep goes on until its whole sphere has crossed: radius
    // divided by the tangent of that angle. A plane distance of 6 with t = 10 and radius 3 gives
    // sine 0.6, tangent 0.75 and a reach of 10 + 4 = 14. Without a hit the reach becomes about
    // 10000 radii, in effect unlimited.
    return t + radius / (s / std::sqrt(std::max(1.0f - s * s, 1e-12f)) + 0.0001f);
}

// Returns one bit per cascade the caster must be drawn into, bit 0 being the nearest cascade.
uint8_t CascadeMask(const ShadowMapJobHeader& header, const AABB& box)
{
    if (header.shadowProjection == 0)
    {
        // Starts with every cascade set, 15 for four, and clears those whose caster planes exclude
        // the box.
        uint8_t mask = uint8_t((1u << header.cascadeCount) - 1u);
        if (header.cascadeCount > 1)
            for (int32_t c = 0; c < header.cascadeCount; ++c)
                if (header.cascades[c].inUse && BoxOutsidePlanes(box, header.cascades[c].casterPlanes, header.cascades[c].casterPlaneCount))
                    mask &= uint8_t(~(1u << c));
        return mask;
    }
    const Vector3f c = box.m_Center;
    const float r = Magnitude(box.m_Extent);
    const float reach = ShadowReach(header, c, r);
    const Vector3f l = ToLight(header.lightMatrix, c);
    uint8_t mask = 0;
    for (int32_t k = 0; k < header.cascadeCount; ++k)
    {
        const ShadowCascade& cascade = header.cascades[k];
        if (!cascade.inUse)
            continue;
        const Vector3f& s = cascade.sphereCenterLight;
        const float R = cascade.sphereRadius;
        const float dx = l.x - s.x, dy = l.y - s.y;
        const float rr = (r + R) * (r + R);
        // Casters are accepted at any distance upstream of the light but not beyond the far side
        // of the enlarged sphere. With r = 1, R = 4 and an offset of 3, rr is 25 and the caster
        // may sit up to 4 past the centre. The circle test must come first, as it keeps the square
        // root's argument from going negative.
        if (dx * dx + dy * dy <= rr && l.z <= s.z + std::sqrt(rr - dx * dx - dy * dy))
        {
            if (header.cascadeCount > 1 && BoxOutsidePlanes(box, cascade.casterPlanes, cascade.casterPlaneCount))
                continue;
            mask |= uint8_t(1u << k);
            // The volume swept by the caster's shadow. Cascades are visited from near to far, so
            // once one sphere holds the whole sweep, farther cascades have no use for this caster
            // and the loop ends.
            const Capsule capsule{c, c + header.direction * reach, r};
            if (IsCapsuleInsideSphere(capsule, Sphere(cascade.sphereCenter, R)))
                break;
        }
    }
    return mask;
}

void AssignCastersToCascades(ShadowMapJobHeader& header, const RenderNode* nodes)
{
    // A single tight cascade takes all the collected casters, so the masks of 1 from
    // CollectShadowCasterPasses stand.
    if (header.cascadeCount == 1 && header.shadowProjection == 0)
        return;
    ShadowCullingCameraData& camera = header.camera;
    for (int32_t c = 0; c < header.cascadeCount; ++c)
    {
        ShadowCascade& cascade = header.cascades[c];
        if (!cascade.inUse || header.cascadeCount == 1)
            continue;
        Plane planes[6];
        std::copy(camera.shadowPlanes, camera.shadowPlanes + 6, planes);
        // Plane normals face inwards, so lowering the distance pushes the near plane forward to
        // the slice's start, while adding a negative difference pulls the far plane back to its
        // end. A slice starting at 13.5 with a near clip of 1 moves the near plane by 12.5. The
        // local copy lets each cascade start from the unmodified camera planes.
        planes[4].m_Distance -= cascade.sliceNear - camera.nearClip;
        planes[5].m_Distance += cascade.sliceFar - camera.shadowDistance;
        const uint8_t skip[6] = {1, 1, 1, 1, 0, 0};
        cascade.casterPlaneCount = CalculateCasterCullingPlanes(camera.orthographic,
                                                                planes,
                                                                camera.inverseViewProjection,
                                                                camera.position,
                                                                true,
                                                                header.direction,
                                                                cascade.casterPlanes,
                                                                skip,
                                                                cascade.sliceNear / camera.projectionNear,
                                                                cascade.sliceFar / camera.shadowFarPlane);
        // The planes are also published in the header's own camera data, indexed by split, as the
        // cube and spot paths do.
        camera.splitPlaneCounts[c] = cascade.casterPlaneCount;
        std::copy(cascade.casterPlanes, cascade.casterPlanes + cascade.casterPlaneCount, camera.splitPlanes[c]);
    }
    // Run i and mask i describe the same caster, so the two arrays must stay the same length and
    // in the same order.
    for (size_t i = 0; i < header.runs.size(); ++i)
        header.runMasks[i] = CascadeMask(header, nodes[header.runs[i].nodeIndex].worldAABB);
}

// Fills the masks for a point light, bit f standing for cube face f, and publishes all six planes
// of each face as split planes.
void AssignCastersToCubeFaces(ShadowMapJobHeader& header, const RenderNode* nodes)
{
    for (int32_t f = 0; f < 6; ++f)
    {
        std::copy(header.facePlanes[f], header.facePlanes[f] + 6, header.camera.splitPlanes[f]);
        header.camera.splitPlaneCounts[f] = 6;
    }
    for (size_t i = 0; i < header.runs.size(); ++i)
    {
        const AABB& box = nodes[header.runs[i].nodeIndex].worldAABB;
        // A box across an edge belongs to more than one face: touching faces 0 and 2 gives 1 | 4 =
        // 5.
        uint8_t mask = 0;
        // Only the four side planes: a caster behind a face's near plane still shadows it.
        for (int32_t f = 0; f < 6; ++f)
            if (!BoxOutsidePlanes(box, header.facePlanes[f], 4))
                mask |= uint8_t(1u << f);
        header.runMasks[i] = mask;
    }
}

bool Renderable(uint32_t format)
{
    return GetGraphicsCaps().IsFormatSupported(format, kFormatUsageRender, 0);
}

void PrepareShadowMapJobFunction(void* userData)
{
    PrepareShadowMapJob(*static_cast<ShadowMapJobHeader*>(userData));
}

// Scheduled after the preparation job to drop the reference held for it. If this is the last
// reference, the destructor's wait returns at once because the preparation has already finished.
void ReleaseShadowMapJobHeader(void* userData)
{
    static_cast<ShadowMapJobHeader*>(userData)->Release();
}
}

// Gathers quality, tier and device values into one plain copy, so that the sizing code and the job
// work from the same values and need not read global settings. Missing settings objects leave the
// corresponding defaults in place.
ShadowSettingsSnapshot ShadowSettingsSnapshot::FromCurrent()
{
    ShadowSettingsSnapshot s;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
    {
        const QualitySetting& q = quality->GetCurrent();
        s.shadows = q.shadows;
        s.shadowResolution = q.shadowResolution;
        s.shadowProjection = q.shadowProjection;
        s.shadowCascades = q.shadowCascades;
        s.shadowDistance = q.shadowDistance;
        s.shadowNearPlaneOffset = q.shadowNearPlaneOffset;
        s.shadowCascade2Split = q.shadowCascade2Split;
        s.shadowCascade4Split = q.shadowCascade4Split;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (const GraphicsSettings* graphics = GetGraphicsSettingsPtr())
    {
        // The clamp keeps the tier index within the three tiers before it is used for the lookup.
        const TierGraphicsSettings& tier = graphics->GetTierSettings(std::clamp(caps.activeTier, 0, 2));
        s.useCascadedShadowMaps = tier.useCascadedShadowMaps;
        s.prefer32BitShadowMaps = tier.prefer32BitShadowMaps;
    }
    s.hasShadows = GetRenderLoopBuildSettings().hasShadows;
    s.hasSoftShadows = GetRenderLoopBuildSettings().hasSoftShadows;
    s.reversedDepth = caps.usesReverseZ;
    s.projectionInDeviceRange = caps.projectionInDeviceRange;
    // The device that draws (the threaded client reports no renderer of its own).
    const GfxDevice* device = GetRealGfxDevice() != nullptr ? GetRealGfxDevice() : GetGfxDevice();
    if (device != nullptr)
    {
        const GfxDeviceRenderer renderer = device->GetRenderer();
        s.clipDepthMinusOneToOne = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    }
    s.depthCubeMaps = caps.hasRenderToCubemapDepth;
    s.colorEncodedCubeShadows = caps.hasColorEncodedCubeShadows;
    s.nativeShadowMaps = caps.hasNativeShadowMap;
    s.videoMemoryMB = caps.videoMemoryMB;
    s.maxRenderTextureSize = caps.maxRenderTextureSize;
    s.maxCubeMapSize = caps.maxCubeMapSize;
    return s;
}

ShadowMapJobHeader::ShadowMapJobHeader(const SharedLightData& shared, const ShadowCasterBounds* bounds)
    : light(&shared)
    , casterBounds(bounds)
    , runs(kMemTempJobAlloc)
    , runMasks(kMemTempJobAlloc)
    , casters(kMemTempJobAlloc)
    , queue(kMemTempJobAlloc)
{
    // Keeps the shared light alive while the job reads it; the destructor gives this reference
    // back. The caster bounds are merely pointed to, not owned.
    const_cast<SharedLightData&>(shared).AddRef();
    for (int32_t f = 0; f < 6; ++f)
        faceView[f] = faceProjection[f] = faceWorldToShadow[f] = kMatrix4x4Identity;
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The job writes into this object, so its memory and the light must outlive it.
    CompleteJobFence(prepareFence);
    const_cast<SharedLightData*>(light)->Release();
}

void ShadowMapJobHeader::Release()
{
    // fetch_sub returns the count before the decrement, so 1 identifies the last owner. The label
    // must match the one used for the allocation in PrepareShadowMap.
    if (m_RefCount.fetch_sub(1) == 1)
        VZ_DELETE(this, kMemTempJobAlloc);
}

// Number of halvings below full size. A light resolution of -1 defers to the quality setting;
// otherwise 3 gives no halving, 2 gives one and 0 gives three.
int32_t GetShadowResolutionShift(int32_t lightResolution, int32_t qualityResolution)
{
    return 3 - (lightResolution == -1 ? qualityResolution : lightResolution);
}

// Upper bound for a map's side. A custom resolution is bounded by the device limit and 16384,
// while an automatic one is also held to a budget based on video memory. A directional light at
// shift 0 with 512 MB is held to 4096 even if the device allows 8192.
int32_t GetMaxShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift, const ShadowSettingsSnapshot& settings)
{
    const bool bigMemory = settings.videoMemoryMB >= 480.0f;
    int32_t limit, base;
    switch (lightType)
    {
        case kLightSpot:
            limit = std::min(settings.maxRenderTextureSize, 16384);
            base = bigMemory ? 2048 : 1024;
            break;
        case kLightPoint:
            limit = std::min(settings.maxCubeMapSize, 16384);
            base = bigMemory ? 1024 : 512;
            break;
        case kLightDirectional:
            limit = std::min(settings.maxRenderTextureSize, 16384);
            base = bigMemory ? (resolutionShift == 0 ? 4096 : 2048) : (resolutionShift == 0 ? 2048 : 1024);
            break;
        default: return 16384;
    }
    return customResolution > 0 ? limit : std::min(base, limit);
}

int32_t CalculateShadowMapSize(const ShadowCullingCameraData& camera, int32_t lightType, const Vector2f& screenSize, int32_t resolutionShift,
                               int32_t customResolution, const ShadowSettingsSnapshot& settings)
{
    const int32_t cap = GetMaxShadowMapSize(lightType, customResolution, resolutionShift, settings);
    // A resolution setting above 3 yields a negative shift, which would be undefined in a shift
    // expression.
    const int32_t shift = std::max(resolutionShift, 0);
    const auto automatic = [&](float pixels) { return NextPowerOfTwo(int32_t(pixels)) >> shift; };
    switch (lightType)
    {
        case kLightSpot:
        case kLightPoint:
        {
            // The screen rectangle is a fraction of the viewport. A spot light covering half of a
            // 1920 pixel width asks for 2 * 960 = 1920, rounded up to 2048, then 1024 with a shift
            // of 1.
            const float factor = lightType == kLightSpot ? 2.0f : 1.0f;
            // An explicit resolution is rounded up as well but ignores screen coverage and the
            // quality shift.
            const int32_t size = customResolution > 0
                                     ? NextPowerOfTwo(customResolution)
                                     : automatic(factor * std::max(screenSize.x * camera.pixelWidth, screenSize.y * camera.pixelHeight));
            return size < 16 ? 16 : std::min(size, cap);
        }
        case kLightDirectional:
        {
            // A directional light covers the whole view, so the viewport's longer side decides.
            // For 1920 pixels, 7296 rounds up to 8192; a shift of 1 gives 4096, and with ample
            // video memory the cap then brings it to 2048.
            const int32_t size = customResolution > 0 ? NextPowerOfTwo(customResolution)
                                                      : automatic(3.8f * float(int32_t(std::max(camera.pixelWidth, camera.pixelHeight))));
            return size < 32 ? 32 : std::min(size, cap);
        }
        default: return 128;
    }
}

int32_t SetupShadowSplits(int32_t lightType, const ShadowCullingCameraData& camera, const ShadowSettingsSnapshot& settings, float distances[5],
                          float ratios[5])
{
    // Only directional lights seen by a perspective camera are split, and only if the graphics
    // tier permits it.
    int32_t count = 1;
    if (lightType == kLightDirectional && !camera.orthographic && settings.useCascadedShadowMaps)
        count = settings.shadowCascades;
    // Only 1, 2 and 4 cascades have a grid and splits.
    if (count != 2 && count != 4)
        count = 1;
    const float nearClip = camera.nearClip, distance = camera.shadowDistance;
    ratios[0] = 0.0f;
    if (count == 2)
        ratios[1] = settings.shadowCascade2Split;
    else if (count == 4)
    {
        ratios[1] = settings.shadowCascade4Split.x;
        ratios[2] = settings.shadowCascade4Split.y;
        ratios[3] = settings.shadowCascade4Split.z;
    }
    ratios[count] = 1.0f;
    distances[0] = nearClip;
    // Ratios run from the near clip to the shadow distance: near 1, distance 51 and ratio 0.25 put
    // the boundary at 13.5.
    for (int32_t i = 1; i < count; ++i)
        distances[i] = nearClip + (distance - nearClip) * ratios[i];
    distances[count] = distance;
    // Entries past the last cascade grow by 1 percent, so the arrays are fully written and keep
    // increasing for a positive distance. With one cascade and a distance of 50, the next
    // boundaries are 50.5 and 51.005.
    for (int32_t i = count + 1; i < 5; ++i)
    {
        distances[i] = distances[i - 1] * 1.01f;
        ratios[i] = ratios[i - 1] * 1.01f;
    }
    return count;
}

// Returns a header with its job already scheduled, or null when the light has no shadow map to
// draw. The caller owns one reference and must release it.
ShadowMapJobHeader* PrepareShadowMap(CullResults& cull, const ShadowCasterCullingLight& entry, const ShadowSettingsSnapshot& settings)
{
    ShadowCasterCullingLight& light = const_cast<ShadowCasterCullingLight&>(entry);
    // Culling must have finished before the bounds and lists it fills are read. Waiting changes
    // the fence, hence the cast away from const.
    CompleteJobFence(light.fence);
    if (IsEmptyCasterBounds(light.casterBounds) || light.light == nullptr || cull.m_ShadowCullingCameraData == nullptr)
        return nullptr;
    s_PrepareShadowMapMarker.BeginSample();
    const SharedLightData& shared = *light.light;
    CullingOutput casters;
    casters.visible = light.casterLists;
    casters.listCount = light.listCount;
    // Listeners receive the caster lists before PrepareRenderNodes turns them into the queue.
    GlobalCallbacks::afterSceneCulling.Invoke(&casters, cull.m_CullingParameters.nodeLists);
    ShadowMapJobHeader* header = VZ_NEW(ShadowMapJobHeader, kMemTempJobAlloc)(shared, &light.casterBounds);
    PrepareRenderNodes(cull, casters, 0, header->queue);
    header->settings = settings;
    header->resolutionShift = GetShadowResolutionShift(shared.m_Shadows.m_Resolution, settings.shadowResolution);
    header->customResolution = shared.m_Shadows.m_CustomResolution;
    header->shadowNearPlaneOffset = settings.shadowNearPlaneOffset;
    header->depthMode = settings.prefer32BitShadowMaps ? 2 : 1;
    // Copied by value because the job writes split planes into it; other lights sharing the cull
    // results must not see those.
    header->camera = *cull.m_ShadowCullingCameraData;
    header->shadowProjection = settings.shadowProjection;
    header->cameraProjection = header->camera.projection;
    header->cameraToWorld = header->camera.cameraToWorld;
    header->cascadeCount = SetupShadowSplits(shared.m_Type, header->camera, settings, header->splitDistances, header->splitRatios);
    if (header->queue.GetCount() == 0)
    {
        // From here on each early exit must both drop the header and close the profiler sample.
        header->Release();
        s_PrepareShadowMapMarker.EndSample();
        return nullptr;
    }
    const VisibleLight& visible = cull.m_VisibleLights[light.visibleLightIndex];
    Vector2f screen(visible.screenRects[0].width, visible.screenRects[0].height);
    // When the second rectangle is flagged too, the larger width and height win, so the map is
    // detailed enough for both.
    if ((visible.screenRectMask & 2) != 0)
        screen = Vector2f(std::max(screen.x, visible.screenRects[1].width), std::max(screen.y, visible.screenRects[1].height));
    const int32_t size = CalculateShadowMapSize(header->camera, shared.m_Type, screen, header->resolutionShift, header->customResolution, settings);
    header->width = header->height = size;
    // Two cascades sit side by side, so halving the height keeps the tiles square: 2048 by 1024
    // holds two of 1024 by 1024.
    if (header->cascadeCount == 2)
        header->height = size / 2;
    if (shared.m_Type == kLightPoint)
    {
        header->cube = true;
        if (settings.depthCubeMaps)
            header->format = ShadowMapJobHeader::kFormatShadowAuto;
        else
        {
            // Colour-encoded depth: an 8-bit RGBA cube, else the first renderable float format.
            header->format = 0;
            if (settings.colorEncodedCubeShadows && Renderable(8))
                header->format = 8;
            else
                for (uint32_t candidate : {49u, 50u, 45u})
                    if (Renderable(candidate))
                    {
                        header->format = candidate;
                        break;
                    }
            // A point light without any renderable cube format gets no shadow map at all.
            if (header->format == 0)
            {
                header->Release();
                s_PrepareShadowMapMarker.EndSample();
                return nullptr;
            }
        }
    }
    else
        header->format = settings.nativeShadowMaps ? ShadowMapJobHeader::kFormatShadowAuto : ShadowMapJobHeader::kFormatDepthAuto;
    // The jobs own a reference of their own, taken before scheduling because they may run and
    // finish before this function returns.
    header->AddRef();
    ScheduleSingleJob(header->prepareFence, PrepareShadowMapJobFunction, header);
    JobFence release;
    ScheduleSingleJobAfter(release, ReleaseShadowMapJobHeader, header, header->prepareFence);
    s_PrepareShadowMapMarker.EndSample();
    return header;
}

// Appends one entry per material slot whose shader has a shadow caster pass and groups them as a
// run from first up to, but excluding, the end index. Returns false when nothing was added, so the
// caller leaves the node out of the fitted bounds.
bool CollectShadowCasterPasses(ShadowMapJobHeader& header, const RenderNode& node, int32_t nodeIndex)
{
    const int32_t first = int32_t(header.casters.size());
    for (int32_t slot = 0; slot < node.materialCount; ++slot)
    {
        SharedMaterialData* material = node.materials[slot].sharedData;
        Shader* shader = material != nullptr ? material->shader : nullptr;
        if (shader == nullptr)
            continue;
        int32_t passIndex = 0;
        if (shader->GetShadowCasterPass(shader->GetActiveSubShaderIndex(), passIndex) == nullptr)
            continue;
        int32_t subMesh = slot;
        // Surplus materials draw the last sub-mesh again. In a batch of two sub-meshes starting at
        // 5, slot 3 clamps to 1 and becomes sub-mesh 6.
        if (node.staticBatchSubMeshCount != 0)
            subMesh = std::min<int32_t>(subMesh, node.staticBatchSubMeshCount - 1);
        header.casters.push_back({subMesh + int32_t(node.staticBatchFirstSubMesh), passIndex, shader, material});
    }
    if (int32_t(header.casters.size()) == first)
        return false;
    header.runs.push_back({nodeIndex, first, int32_t(header.casters.size())});
    // One mask per run, preset to the first split. Spot lights and the single tight cascade keep
    // this value.
    header.runMasks.push_back(1);
    return true;
}

void PrepareShadowMapJob(ShadowMapJobHeader& header)
{
    const SharedLightData& light = *header.light;
    header.lightType = light.m_Type;
    header.range = light.GetRange();
    header.shadowType = light.m_Shadows.m_Type;
    header.bias = light.m_Shadows.m_Bias;
    header.normalBias = light.m_Shadows.m_NormalBias;
    header.nearPlane = light.m_Shadows.m_NearPlane;
    header.position = light.GetWorldPosition();
    header.direction = light.GetWorldForward();
    header.lightMatrix = light.m_WorldMatrix;
    header.cotanHalfSpotAngle = light.m_CotanHalfSpotAngle;
    // Cleared so that preparing the same header again does not append to earlier results.
    header.runs.clear();
    header.runMasks.clear();
    header.casters.clear();
    ShadowCasterBounds inView, outside;
    const RenderNode* nodes = header.queue.GetNodes();
    for (int32_t i = 0; i < header.queue.GetCount(); ++i)
    {
        if (!CollectShadowCasterPasses(header, nodes[i], i))
            continue;
        const AABB& box = nodes[i].worldAABB;
        // For directional lights, casters the camera can see are kept apart so that the fit
        // follows them; for other light types every box goes into the second set.
        const bool first = header.lightType == kLightDirectional && IntersectAABBFrustum(box, header.camera.cullingPlanes);
        ShadowCasterBounds& target = first ? inView : outside;
        target.Encapsulate(box.GetMin());
        target.Encapsulate(box.GetMax());
    }
    // With no caster in view, those off screen still have to be covered, as their shadows may fall
    // into it.
    if (IsEmptyCasterBounds(inView))
    {
        inView.Encapsulate(outside.m_Min);
        inView.Encapsulate(outside.m_Max);
    }
    ComputeShadowSplits(header, inView);
}

void ComputeShadowSplits(ShadowMapJobHeader& header, const ShadowCasterBounds& casterBox)
{
    const ShadowSettingsSnapshot& settings = header.settings;
    const RenderNode* nodes = header.queue.GetNodes();
    if (header.lightType == kLightDirectional)
    {
        // The grid and tile sizes must be known first: FitCascade derives its texel size and tile
        // placement from them.
        CascadeGrid(header.cascadeCount, header.columns, header.rows);
        header.tileWidth = header.width / header.columns;
        header.tileHeight = header.height / header.rows;
        header.tileCount = header.columns * header.rows;
        const float t = CullSphereDepthFraction(header);
        // All slots are reset, not just those in use, so an index beyond the cascade count still
        // finds a no-shadow matrix.
        for (int32_t c = 0; c < ShadowMapJobHeader::kMaxCascades; ++c)
        {
            header.cascades[c] = ShadowCascade();
            header.cascades[c].worldToShadow = NoShadowMatrix(settings.reversedDepth);
        }
        // Cascades fill the grid row by row: index 3 with two columns lands in column 1, row 1.
        for (int32_t c = 0; c < header.cascadeCount; ++c)
            FitCascade(header, c, c % header.columns, c / header.columns, casterBox, t);
        AssignCastersToCascades(header, nodes);
        return;
    }
    if (header.lightType == kLightPoint)
    {
        // Keeps the near plane above zero at 1 percent of the range, but demands no more than 0.1:
        // a range of 5 gives 0.05 and a range of 50 gives 0.1. A larger near plane set on the
        // light wins.
        const float nearPlane = std::max(header.nearPlane, std::min(0.1f, header.range * 0.01f));
        for (int32_t f = 0; f < 6; ++f)
        {
            Matrix4x4f translate;
            translate.SetTranslate(header.position * -1.0f);
            // The world is moved to the light's position first and then turned to the face, so the
            // rotation must be on the left.
            header.faceView[f] = GetCubeFaceRotation(f);
            header.faceView[f].MultiplyInPlace(translate);
            // Six square views of 90 degrees meet exactly at their edges and cover all directions.
            // The far plane lies 1 percent past the range so that casters at its limit are not
            // clipped.
            header.faceProjection[f].SetPerspective(90.0f, 1.0f, nearPlane, header.range * 1.01f);
            Matrix4x4f viewProjection;
            MultiplyMatrices4x4(header.faceProjection[f], header.faceView[f], viewProjection);
            ExtractProjectionPlanes(viewProjection, header.facePlanes[f]);
            // Plain clip space, without the device depth and texture mapping that cascades and
            // spot lights receive.
            header.faceWorldToShadow[f] = viewProjection;
        }
        AssignCastersToCubeFaces(header, nodes);
        return;
    }
    const float nearPlane = std::max(header.nearPlane, std::min(header.range * 0.01f, 0.1f));
    header.spotProjection.SetPerspectiveCotan(header.cotanHalfSpotAngle, nearPlane, header.range);
    // The light looks along its positive z axis, whereas the projection expects negative z ahead.
    header.spotView.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    header.spotView.MultiplyInPlace(header.light->m_WorldToLightMatrix);
    header.spotWorldToShadow = WorldToShadow(header.spotProjection, header.spotView, settings);
    Matrix4x4f clip;
    MultiplyMatrices4x4(header.spotProjection, header.spotView, clip);
    // The planes come from the unconverted projection, as in the point light path, and are
    // published as split 0, the one that the preset masks of 1 refer to.
    ExtractProjectionPlanes(clip, header.camera.splitPlanes[0]);
    header.camera.splitPlaneCounts[0] = 6;
}
