/*
 * Finds, for each shadowed light, the scene nodes that may cast a shadow into the camera's view.
 * Camera values are copied into a ShadowCullingCameraData cut to the shadow distance; shadowed
 * visible lights get an entry, and scheduling gives the entry its planes, index lists and jobs.
 * Jobs cull a node list in ranges and a closing step packs the survivors. Results may be read once
 * the entry's fence is complete, and ReleaseShadowCasterCullingLights has to run before the camera
 * data is rebuilt.
 */
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/JobRanges.h"

namespace
{
constexpr int32_t kMinNodesPerRange = 4096;
constexpr int32_t kMaxRanges = 16;
constexpr int32_t kMaxCasterPlanes = 10;
constexpr int32_t kStackFenceLimit = 125;

// One range of a list: where its survivors start, how many there are, and their box.
struct CasterRange
{
    int32_t first;
    int32_t count;
    int32_t visible;
    ShadowCasterBounds bounds;
};

// Shared by the range jobs of one light and one node list. A job writes just ranges[index] and its
// own part of the output, so no lock is needed; CompactCasterRanges deletes the record.
struct CasterCullingJobData
{
    const ShadowCasterCullingLight* entry;
    const ShadowCullingCameraData* camera;
    const SharedLightData* light;
    bool directional;
    uint32_t layerMask;
    bool skipLightmapped;
    int32_t list;
    IndexList* output;
    ShadowCasterBounds* bounds; // null: no bounds wanted
    CasterRange ranges[kMaxRanges];
    int32_t rangeCount;
};

struct LightBoundsMerge
{
    ShadowCasterCullingLight* entry;
    ShadowCasterBounds* bounds;
    int32_t listCount;
};

void Encapsulate(ShadowCasterBounds& into, const ShadowCasterBounds& box)
{
    if (IsEmptyCasterBounds(box))
        return;
    into.Encapsulate(box.m_Min);
    into.Encapsulate(box.m_Max);
}

// The per-layer distances: the smaller of the camera's and the light's, 0 meaning no limit.
void CombineLayerDistances(const float* camera, const float* light, float* out)
{
    for (int32_t i = 0; i < 32; ++i)
    {
        if (light == nullptr)
        {
            out[i] = camera[i];
            continue;
        }
        // Zero would win the minimum although it means unlimited, so it becomes infinity first and
        // is turned back at the end. Camera 0 and light 50 give 50, 80 and 50 give 50, 0 and 0
        // give 0.
        const float a = camera[i] > 0.0f ? camera[i] : INFINITY;
        const float b = light[i] > 0.0f ? light[i] : INFINITY;
        const float d = std::min(a, b);
        out[i] = std::isinf(d) ? 0.0f : d;
    }
}

ShadowCullData MakeFilter(const CasterCullingJobData& data)
{
    ShadowCullData filter;
    filter.casterLayerMask = data.layerMask;
    CombineLayerDistances(data.camera->layerCullDistances, data.light->GetLayerShadowCullDistances(), filter.layerShadowDistances);
    filter.spherical = data.camera->sphericalLayerCulling;
    filter.sphereCenter = data.camera->position;
    // The camera's far-facing plane through its position: a layer's distance moves it out.
    const Vector3f forward = data.camera->cameraToWorld.GetAxisZ() * -1.0f;
    // The signed distance is zero at the camera and falls going forward. A point 30 ahead gives
    // -30; with a layer distance of 50 added that is 20, still inside.
    filter.plane = Plane(forward * -1.0f, Dot(forward, data.camera->position));
    filter.excludeLightmapped = data.skipLightmapped;
    return filter;
}

void LightFrustumPlanes(const SharedLightData& light, Plane planes[6])
{
    Matrix4x4f clip;
    if (light.m_Shadows.m_UseCullingMatrixOverride)
        MultiplyMatrices4x4(light.m_Shadows.m_CullingMatrixOverride, light.m_WorldToLightMatrix, clip);
    else
    {
        Matrix4x4f projection;
        projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, 0.0001f, light.m_Range);
        // The z mirror lets a projection that looks down negative z take a light space whose range
        // lies along positive z.
        projection.Scale(Vector3f(1.0f, 1.0f, -1.0f));
        MultiplyMatrices4x4(projection, light.m_WorldToLightMatrix, clip);
    }
    ExtractProjectionPlanes(clip, planes);
}

void CullCasterRange(void* userData, unsigned index)
{
    CasterCullingJobData& data = *static_cast<CasterCullingJobData*>(userData);
    CasterRange& range = data.ranges[index];
    const ShadowCasterCullingLight& entry = *data.entry;
    const CullingParameters& parameters = entry.cullingParameters;
    const RendererCullData& list = parameters.nodeLists[data.list];
    // A window on the shared output that starts at the range's own first index. Survivors can't
    // outnumber the range's nodes, so neighbouring jobs stay out of each other's part.
    IndexList slice(data.output->indices + range.first, 0, range.count);
    if (parameters.cullingPlaneCount > 0)
        CullNodesFull(slice, parameters, list.nodes, list.bounds, range.first, range.first + range.count);
    else
    {
        // No caster plane: every node that passes the other tests passes the plane test.
        for (int32_t i = range.first; i < range.first + range.count; ++i)
            if (NodePassesBasicTests(list.nodes[i], parameters))
                slice[slice.size++] = i;
    }
    ShadowCullData filter = MakeFilter(data);
    const SharedLightData& light = *data.light;
    // A matrix override takes priority for every light type and goes through the plane test.
    // Directional lights without one rely on the caster planes and the filter alone.
    if (data.directional && !light.m_Shadows.m_UseCullingMatrixOverride)
        CullShadowCasters(slice, list.nodes, list.bounds, filter);
    else if (light.m_Shadows.m_UseCullingMatrixOverride || light.m_Type == kLightSpot)
    {
        LightFrustumPlanes(light, filter.cullPlanes);
        CullShadowCastersByPlanes(slice, list.nodes, list.bounds, filter);
    }
    else if (light.m_Type == kLightPoint)
    {
        filter.cullSphere = Sphere(light.GetWorldPosition(), light.m_Range);
        CullShadowCastersInSphere(slice, list.nodes, list.bounds, filter);
    }
    else
        CullShadowCasters(slice, list.nodes, list.bounds, filter);
    if (parameters.customCull != nullptr)
        parameters.customCull(list.bounds, list.nodes, slice, parameters.customCullUserData);
    range.visible = slice.size;
    if (data.bounds != nullptr)
        range.bounds = ComputeListBounds(list.bounds, slice);
}

// Closes the gaps between ranges: with ranges starting at 0 and 4096 that kept 10 and 5 nodes, the
// second range's indices move to 10..14 and the size becomes 15. Ascending order matters, as the
// target then stays at or before the source and overwrites no unread survivor.
void CompactCasterRanges(void* userData)
{
    CasterCullingJobData* data = static_cast<CasterCullingJobData*>(userData);
    if (data->bounds != nullptr)
        for (int32_t r = 0; r < data->rangeCount; ++r)
            Encapsulate(*data->bounds, data->ranges[r].bounds);
    int32_t* indices = data->output->indices;
    int32_t total = 0;
    for (int32_t r = 0; r < data->rangeCount; ++r)
    {
        const CasterRange& range = data->ranges[r];
        if (range.first != total)
            std::copy(indices + range.first, indices + range.first + range.visible, indices + total);
        total += range.visible;
    }
    data->output->size = total;
    VZ_DELETE(data, kMemTempJobAlloc);
}

// Runs behind the light's combined fence, when the list jobs no longer write to the boxes. Slots
// of lists without nodes are still empty and add nothing.
void MergeLightCasterBounds(void* userData)
{
    LightBoundsMerge* merge = static_cast<LightBoundsMerge*>(userData);
    for (int32_t i = 0; i < merge->listCount; ++i)
        Encapsulate(merge->entry->casterBounds, merge->bounds[i]);
    VZ_FREE(kMemTempJobAlloc, merge->bounds);
    VZ_DELETE(merge, kMemTempJobAlloc);
}

bool AnyNodes(const CullingParameters& parameters)
{
    for (int32_t i = 0; i < parameters.nodeListCount; ++i)
        if (parameters.nodeLists[i].count != 0)
            return true;
    return false;
}

// Gives entries first to end-1 their lists and planes, then schedules one parallel job per
// non-empty node list, to start after dependency. An entry ends up with a single fence that stands
// for its list jobs and, when wanted, the bounds merge.
void ScheduleCasterCulling(int32_t first, int32_t end, CullResults& cull, bool directional, const JobFence& dependency)
{
    const ShadowCullingCameraData& camera = *cull.m_ShadowCullingCameraData;
    const CullingParameters& scene = cull.m_CullingParameters;
    JobBatcher localBatcher(0, JobBatcher::kNoBatchLimit);
    JobBatcher& batcher = directional && GetGlobalJobBatcher() != nullptr ? *GetGlobalJobBatcher() : localBatcher;
    const int32_t listCount = scene.nodeListCount;
    JobFence stackFences[kStackFenceLimit];
    dynamic_array<JobFence> heapFences(kMemTempAlloc);
    JobFence* fences = stackFences;
    if (listCount >= kStackFenceLimit)
    {
        heapFences.resize_initialized(size_t(listCount), JobFence());
        fences = heapFences.data();
    }
    const bool anyNodes = AnyNodes(scene);
    for (int32_t e = first; e < end; ++e)
    {
        ShadowCasterCullingLight& entry = cull.m_ShadowCasterCullingLights[e];
        const VisibleLight& visible = cull.m_VisibleLights[entry.visibleLightIndex];
        SetupLightCasterCulling(visible, camera, entry);
        // SetupLightCasterCulling has already run, so such an entry owns empty lists that can be
        // read and released like the others.
        if (!anyNodes || entry.light == nullptr)
        {
            entry.fence = dependency;
            continue;
        }
        ShadowCasterBounds* bounds = nullptr;
        if (cull.m_ShadowCulling.computeCasterBounds)
        {
            bounds = static_cast<ShadowCasterBounds*>(
                VZ_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCasterBounds) * size_t(std::max(listCount, 1)), alignof(ShadowCasterBounds)));
            std::uninitialized_fill_n(bounds, listCount, ShadowCasterBounds());
        }
        const SharedLightData& light = *entry.light;
        // Counts scheduled lists, which keeps the fences packed: lists of 500, 0 and 90 nodes fill
        // fences 0 and 1.
        int32_t fenceCount = 0;
        for (int32_t l = 0; l < listCount; ++l)
        {
            const int32_t nodeCount = scene.nodeLists[l].count;
            if (nodeCount == 0)
                continue;
            CasterCullingJobData* data = VZ_NEW(CasterCullingJobData, kMemTempJobAlloc)();
            data->entry = &entry;
            data->camera = &camera;
            data->light = &light;
            data->directional = directional;
            // A caster needs its layer in both masks: 0110 and 0011 leave 0010.
            data->layerMask = light.m_CullingMask.m_Bits & camera.cullingMask;
            data->skipLightmapped =
                ShouldSkipLightmappedCasters(light, cull.m_ShadowCulling.skipLightmappedCastersByDefault, cull.m_ShadowCulling.realtimeAreaLights);
            data->list = l;
            data->output = &entry.casterLists[l];
            data->bounds = bounds != nullptr ? &bounds[l] : nullptr;
            JobRange ranges[kMaxRanges];
            data->rangeCount = SplitWorkIntoJobRanges(ranges, nodeCount, kMinNodesPerRange);
            for (int32_t r = 0; r < data->rangeCount; ++r)
                data->ranges[r] = {int32_t(ranges[r].firstItem), int32_t(ranges[r].itemCount.load()), 0, ShadowCasterBounds()};
            batcher.ScheduleParallelForJob(fences[fenceCount++], CullCasterRange, data, data->rangeCount, CompactCasterRanges, dependency);
        }
        JobFence combined;
        batcher.CombineDependencies(combined, fences, fenceCount, kMemTempJobAlloc);
        if (bounds != nullptr)
        {
            LightBoundsMerge* merge = VZ_NEW(LightBoundsMerge, kMemTempJobAlloc)();
            merge->entry = &entry;
            merge->bounds = bounds;
            merge->listCount = listCount;
            batcher.ScheduleJob(entry.fence, MergeLightCasterBounds, merge, combined);
        }
        else
            entry.fence = combined;
        // The array serves the next light too, which has to start from cleared fences.
        for (int32_t f = 0; f < fenceCount; ++f)
            fences[f].Clear();
    }
    batcher.ScheduleBatchedJobs();
}
}

ShadowCameraParameters GetShadowCameraParameters(const Camera& camera)
{
    ShadowCameraParameters p;
    p.cameraToWorld = camera.GetCameraToWorldMatrix();
    p.worldToCamera = camera.GetWorldToCameraMatrix();
    p.projection = camera.GetProjectionMatrix();
    p.inverseViewProjection = camera.GetClipToWorldMatrix();
    p.position = camera.GetPosition();
    p.cullingMask = camera.GetCullingMask();
    const Rectf pixels = camera.GetPixelRect();
    p.pixelWidth = pixels.width;
    p.pixelHeight = pixels.height;
    p.stereo = camera.GetStereoEnabled();
    p.orthographic = camera.GetOrthographic();
    p.orthographicSize = camera.GetOrthographicSize();
    p.implicitProjection = camera.IsImplicitProjection();
    p.fieldOfView = camera.GetFieldOfView();
    p.aspect = camera.GetAspect();
    p.nearClip = camera.GetNear();
    p.farClip = camera.GetFar();
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), p.cullingPlanes);
    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + 32, p.layerCullDistances);
    p.sphericalLayerCulling = camera.GetLayerCullSpherical();
    return p;
}

// Builds the view volume in one of two ways. An implicit projection gets a new frustum that ends
// at shadowDistance, so planes, inverse matrix and shadowFarPlane agree. A custom projection keeps
// its matrix and its own far distance, and just its far plane moves in; SetupLightCasterCulling
// makes up the difference with a fraction.
void BuildShadowCullingCameraData(const ShadowCameraParameters& camera, const CullingParameters* sceneCulling, int32_t shadowProjection,
                                  float shadowDistance, ShadowCullingCameraData& out)
{
    out = ShadowCullingCameraData();
    static_cast<ShadowCameraParameters&>(out) = camera;
    out.projectionNear = camera.nearClip;
    out.projectionFar = camera.farClip;
    if (!camera.implicitProjection)
    {
        // The clip planes of a custom projection: where view-space depth reaches clip z -1 and 1.
        const Matrix4x4f& m = camera.projection;
        const float a = m.Get(2, 2), b = m.Get(2, 3);
        if (m.Get(3, 2) != 0.0f)
        {
            // View space looks down negative z, so depth is -z. With a = -2 and b = -3, near is -3
            // / -3 = 1 and far is -3 / -1 = 3.
            out.projectionNear = b / (a - 1.0f);
            out.projectionFar = b / (a + 1.0f);
        }
        else if (a != 0.0f)
        {
            // Without a perspective divide, a = -1 and b = -2 give near -1 / -1 = 1 and far -3 /
            // -1 = 3. If a is zero, the camera's own clip distances stay.
            out.projectionNear = (b + 1.0f) / a;
            out.projectionFar = (b - 1.0f) / a;
        }
    }
    out.sceneCulling = sceneCulling;
    out.shadowDistance = shadowDistance;
    if (camera.implicitProjection)
    {
        Matrix4x4f projection;
        if (camera.orthographic)
        {
            const float h = camera.orthographicSize, w = h * camera.aspect;
            projection.SetOrtho(-w, w, -h, h, out.projectionNear, shadowDistance);
        }
        else
            projection.SetPerspective(camera.fieldOfView, camera.aspect, out.projectionNear, shadowDistance);
        Matrix4x4f viewProjection;
        MultiplyMatrices4x4(projection, camera.worldToCamera, viewProjection);
        Matrix4x4f::InvertGeneral(viewProjection, out.inverseViewProjection);
        out.shadowFarPlane = shadowDistance;
        ExtractProjectionPlanes(viewProjection, out.shadowPlanes);
    }
    else
    {
        out.inverseViewProjection = camera.inverseViewProjection;
        out.shadowFarPlane = out.projectionFar;
        std::copy(camera.cullingPlanes, camera.cullingPlanes + 6, out.shadowPlanes);
        // The far plane moves in to the shadow distance.
        const Vector3f forward = camera.cameraToWorld.GetAxisZ() * -1.0f;
        // The signed distance is shadowDistance minus depth: with 100, a point 30 ahead gives 70
        // and one 100 ahead gives 0.
        out.shadowPlanes[5] = Plane(forward * -1.0f, Dot(forward, camera.position) + shadowDistance);
    }
    if (shadowProjection != 0)
    {
        float g = 0.4f;
        // A narrower view pushes the centre further ahead. At 60 degrees g is about 0.267, so a
        // shadow distance of 150 puts the centre 40 ahead with a radius of 110; together they make
        // 150, and the sphere ends at the shadow distance straight ahead.
        if (!camera.orthographic)
            g = 0.4f * std::clamp(1.0f - camera.fieldOfView / 180.0f, 0.0f, 1.0f);
        const Vector3f forward = camera.cameraToWorld.GetAxisZ() * -1.0f;
        out.cullSphereCenter = camera.position + forward * (g * shadowDistance);
        out.cullSphereRadius = (1.0f - g) * shadowDistance;
        out.cullSphereRadiusSq = out.cullSphereRadius * out.cullSphereRadius;
        out.useCullSphere = true;
    }
    else
    {
        out.useCullSphere = false;
        out.cullSphereRadius = 1e15f;
        out.cullSphereRadiusSq = 1e30f;
    }
}

namespace
{
// Clip-cube faces in the order of the frustum planes: sides 0 to 3, near 4, far 5. Adding three
// that meet gives a corner.
const Vector3f kFaceDirections[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
// Goes round the sides so that neighbours in the cycle share an edge; 0 and 1 are opposite faces
// and share none.
const int32_t kSideCycle[4] = {0, 2, 1, 3};

Vector3f ClipToWorld(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0, 0, 0);
    return Vector3f(x / w, y / w, z / w);
}

struct EdgePlaneInput
{
    bool orthographic;
    const Plane* frustum;
    const Matrix4x4f* inverseViewProjection;
    Vector3f cameraPosition;
    bool directional;
    // A direction when directional is set, otherwise the light's position.
    Vector3f lightVector;
    float nearFraction;
    float farFraction;
};

// Makes the plane that holds the edge shared by faces a and b and runs along the light's direction
// or through its position. c is a face at one end of the edge. Returns false, with out untouched,
// when these give no stable normal.
bool EdgePlane(const EdgePlaneInput& in, int32_t a, int32_t b, int32_t c, Plane& out)
{
    // With a = 0, b = 2 and c = 5 the ends are (-1,-1,-1) and (-1,-1,1), the near and far corners
    // of that edge.
    Vector3f ends[2] = {kFaceDirections[a] + kFaceDirections[b] - kFaceDirections[c], kFaceDirections[a] + kFaceDirections[b] + kFaceDirections[c]};
    for (Vector3f& end : ends)
    {
        const float clipZ = end.z;
        end = ClipToWorld(*in.inverseViewProjection, end);
        if (!in.orthographic)
        {
            const float fraction = clipZ < 0.0f ? in.nearFraction : in.farFraction;
            end = in.cameraPosition + (end - in.cameraPosition) * fraction;
        }
    }
    Vector3f edge = ends[1] - ends[0];
    Vector3f normal;
    if (in.directional)
    {
        const float length = Magnitude(edge);
        if (length <= 1e-5f)
            return false;
        edge = edge * (1.0f / length);
        normal = Cross(edge, in.lightVector);
        const float n = Magnitude(normal);
        if (n < 0.001f)
            return false;
        normal = normal * (1.0f / n);
    }
    else
    {
        normal = Cross(in.lightVector - ends[0], edge);
        if (Magnitude(normal) < 1e-5f)
            return false;
    }
    const Vector3f reference = in.frustum[a].m_Normal + in.frustum[b].m_Normal;
    // The sum of both faces' inward normals points into the volume, so the plane is turned until
    // its positive side is the inside, as with the frustum planes.
    if (Dot(normal, reference) < 0.0f)
        normal = normal * -1.0f;
    out = Plane(normal, -Dot(normal, ends[0]));
    return true;
}
}

// Bounds the frustum stretched towards the light, since a caster outside that volume can't shadow
// anything in view. Keeps the frustum faces that shut casters out, then adds planes at silhouette
// edges, where a kept face meets a dropped one. Returns the number written, and out needs room for
// 10. Stopping at that limit loses no casters, as fewer planes just let more through.
int32_t CalculateCasterCullingPlanes(bool orthographic, const Plane frustum[6], const Matrix4x4f& inverseViewProjection,
                                     const Vector3f& cameraPosition, bool directional, const Vector3f& lightVector, Plane* out,
                                     const uint8_t skipMask[6], float nearFraction, float farFraction)
{
    Plane planes[6];
    std::copy(frustum, frustum + 6, planes);
    bool facing[6], significant[6];
    int32_t count = 0;
    for (int32_t i = 0; i < 6; ++i)
    {
        bool candidate;
        if (directional)
        {
            // Normals point inward, so a negative value means the light leaves through this face
            // and nothing beyond it can shadow the view. For light (0,-1,0) a floor normal (0,1,0)
            // gives -1 and is kept, while a ceiling gives 1 and is dropped.
            const float d = Dot(planes[i].m_Normal, lightVector);
            facing[i] = d < 0.0f;
            significant[i] = std::fabs(d) > 0.01f;
            candidate = facing[i];
        }
        else
        {
            // The light is a position here. While it is on the inner side, casters beyond the face
            // can't shadow the inside; a light clearly outside drops the face.
            const float d = planes[i].GetDistanceToPoint(lightVector);
            if (d <= -0.01f)
            {
                facing[i] = false;
                significant[i] = true;
                candidate = false;
            }
            else
            {
                facing[i] = true;
                candidate = true;
                significant[i] = !(d < 0.01f);
                // A light slightly outside still counts as inside, with the plane moved out to
                // pass through it: d = -0.005 adds 0.005 to the plane's distance.
                if (d < 0.0f)
                    planes[i].m_Distance -= d;
            }
        }
        if (candidate && skipMask[i] == 0)
        {
            out[count++] = planes[i];
            if (count == kMaxCasterPlanes)
                return count;
        }
    }
    const EdgePlaneInput input{orthographic, planes, &inverseViewProjection, cameraPosition, directional, lightVector, nearFraction, farFraction};
    for (int32_t k = 0; k < 4; ++k)
    {
        const int32_t a = kSideCycle[k], b = kSideCycle[(k + 1) % 4];
        // count grows just when EdgePlane succeeds, so a refused edge leaves its slot for the next
        // one.
        if (skipMask[a] == 0 && facing[a] != facing[b] && significant[a] && significant[b])
            if (EdgePlane(input, a, b, 5, out[count]) && ++count == kMaxCasterPlanes)
                return count;
    }
    // The remaining eight edges, where near and far meet the sides; next is adjacent to s, so it
    // marks one end of the edge.
    for (int32_t n = 4; n <= 5; ++n)
    {
        if (skipMask[n] != 0)
            continue;
        for (int32_t k = 0; k < 4; ++k)
        {
            const int32_t s = kSideCycle[k], next = kSideCycle[(k + 1) % 4];
            if (facing[n] != facing[s] && significant[n] && significant[s])
                if (EdgePlane(input, n, s, next, out[count]) && ++count == kMaxCasterPlanes)
                    return count;
        }
    }
    return count;
}

// True when lightmapped casters are to be left out of this light's shadow. Light type and baking
// state decide first, then an occlusion mask channel of -1 answers false, and after that the
// light's own caster mode has its say.
bool ShouldSkipLightmappedCasters(const SharedLightData& light, bool skipByDefault, bool realtimeAreaLights)
{
    int32_t kind = 0;
    if (light.m_Type == kLightDisc)
        kind = 2;
    else
    {
        const LightBakingOutput& baking = light.m_BakingOutput;
        // 4 matches neither test below, so an unbaked light goes on to the later checks. An
        // unbaked rectangle light without realtime area lights is set to 2 all the same and
        // returns true.
        int32_t bakeType = baking.isBaked ? baking.lightmapBakeMode.lightmapBakeType : 4;
        if (light.m_Type == kLightRectangle && !realtimeAreaLights)
            bakeType = 2;
        if (bakeType == 2)
            kind = 2;
        else if (bakeType == 1 && baking.lightmapBakeMode.mixedLightingMode == 1)
            kind = 1;
    }
    if (kind != 0)
        return true;
    if (light.m_BakingOutput.occlusionMaskChannel == -1)
        return false;
    switch (light.m_LightShadowCasterMode)
    {
        case 0: return skipByDefault;
        case 1: return true;
        default: return false;
    }
}

// Gives the shadowed lights of the range an entry and links light and entry by index. With 1 entry
// present and lights 3 to 5, of which 4 has no shadows, light 3 gets 1, light 5 gets 2, light 4
// gets -1, and the result is 2.
int32_t AssignShadowCasterCullingLights(CullResults& cull, int32_t firstVisibleLight, int32_t endVisibleLight)
{
    int32_t added = 0;
    for (int32_t i = firstVisibleLight; i < endVisibleLight; ++i)
    {
        VisibleLight& visible = cull.m_VisibleLights[i];
        visible.shadowedLightIndex = -1;
        const SharedLightData* light = visible.light.sharedLight;
        if (light == nullptr || light->m_Shadows.m_Type == 0 || !visible.light.hasShadows || !visible.castsShadows)
            continue;
        visible.shadowedLightIndex = int32_t(cull.m_ShadowCasterCullingLights.size());
        ShadowCasterCullingLight& entry = cull.m_ShadowCasterCullingLights.emplace_back();
        entry.visibleLightIndex = i;
        entry.light = light;
        ++added;
    }
    return added;
}

// Allocates the entry's lists and derives its caster planes. The memory stays with the entry until
// ReleaseShadowCasterCullingLights frees it, so a second call for the same entry would lose the
// first lists.
void SetupLightCasterCulling(const VisibleLight& visible, const ShadowCullingCameraData& camera, ShadowCasterCullingLight& entry)
{
    const CullingParameters& scene = *camera.sceneCulling;
    entry.listCount = scene.nodeListCount;
    entry.casterLists =
        static_cast<IndexList*>(VZ_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(IndexList) * size_t(std::max(entry.listCount, 1)), alignof(IndexList)));
    for (int32_t l = 0; l < entry.listCount; ++l)
    {
        // Room for each node of the list, since range jobs write at their own offsets before
        // compaction; an empty list still allocates one element.
        const int32_t capacity = scene.nodeLists[l].count;
        int32_t* indices = static_cast<int32_t*>(VZ_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(int32_t) * size_t(std::max(capacity, 1)), 4));
        new (&entry.casterLists[l]) IndexList(indices, 0, capacity);
    }
    const SharedLightData* light = entry.light != nullptr ? entry.light : visible.light.sharedLight;
    Plane planes[kMaxCasterPlanes];
    int32_t planeCount = 0;
    if (light != nullptr)
    {
        const bool directional = light->m_Type == kLightDirectional;
        const Vector3f lightVector = directional ? light->GetWorldForward() : light->GetWorldPosition();
        const uint8_t skip[6] = {0, 0, 0, 0, 0, 0};
        // An implicit projection already ends at the shadow distance, giving 1. A custom one with
        // its far plane at 500 and a shadow distance of 100 gives 0.2, which draws the far corners
        // in to match the moved plane.
        const float farFraction = camera.shadowFarPlane > 0.0f ? camera.shadowDistance / camera.shadowFarPlane : 1.0f;
        planeCount = CalculateCasterCullingPlanes(camera.orthographic,
                                                  camera.shadowPlanes,
                                                  camera.inverseViewProjection,
                                                  camera.position,
                                                  directional,
                                                  lightVector,
                                                  planes,
                                                  skip,
                                                  1.0f,
                                                  farFraction);
    }
    // Takes the scene's parameters but passes the caster planes, because nodes out of view can
    // still throw shadows into it.
    CullResults::SetupCullingParameters(
        entry.cullingParameters, scene, scene.cullingMask, scene.lodDataSets, scene.lodDataSetCount, planes, planeCount);
    entry.cullingParameters.position = camera.position;
}

void ScheduleDirectionalCasterCulling(int32_t lightCount, CullResults& cull)
{
    if (lightCount == 0 || !cull.m_ShadowCulling.cullShadowCasters || cull.m_ShadowCullingCameraData == nullptr)
        return;
    ScheduleCasterCulling(0, lightCount, cull, true, JobFence());
}

void ScheduleLocalCasterCulling(int32_t first, int32_t end, CullResults& cull)
{
    if (first >= end || !cull.m_ShadowCulling.cullShadowCasters || cull.m_ShadowCullingCameraData == nullptr)
        return;
    // Waits on the scene cull's fence, whereas the directional jobs start from an empty one.
    ScheduleCasterCulling(first, end, cull, false, cull.m_ShadowCulling.sceneCullFence);
}

void ReleaseShadowCasterCullingLights(CullResults& cull)
{
    for (ShadowCasterCullingLight& entry : cull.m_ShadowCasterCullingLights)
    {
        // The jobs may still be writing to these lists, so they have to finish before the memory
        // goes.
        CompleteJobFence(entry.fence);
        for (int32_t l = 0; l < entry.listCount; ++l)
            VZ_FREE(kMemTempJobAlloc, entry.casterLists[l].indices);
        VZ_FREE(kMemTempJobAlloc, entry.casterLists);
        entry.casterLists = nullptr;
        entry.listCount = 0;
    }
    cull.m_ShadowCasterCullingLights.clear();
}
