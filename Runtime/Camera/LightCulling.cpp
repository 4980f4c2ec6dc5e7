/*
 * Finds the lights that matter to one camera and builds the lists that rendering and shadow
 * culling read. ScheduleLightCulling gathers the active lights on the calling thread, records the
 * directional ones at once and starts jobs that test the others' bounding spheres against the
 * culling planes. CombineLightRanges joins the jobs' results, then FinishLightCulling turns them
 * into visible records, starts local shadow caster culling and groups the active lights. The
 * stages share one LightCullingData block, which the finishing job frees. Candidates point into
 * the queried light array, so that array must stay valid until the finishing job is done.
 */
#include "Runtime/Camera/LightCulling.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Logging/LogAssert.h"

// Working memory of one culling run, created by ScheduleLightCulling and deleted by
// FinishLightCulling. The index lists, here and in the cull results, refer to positions in
// candidates, so that array must not be reordered once the jobs are scheduled.
struct CullResults::LightCullingData
{
    static constexpr int32_t kMaxJobs = 16;
    static constexpr int32_t kLightsPerJob = 16;

    // Bit n of rectMask tells that rects[n] holds a screen rect for eye n. The mask stays 0 for a
    // light that has no rect on screen and for one the jobs did not find visible.
    struct Candidate
    {
        const CullingLight* light;
        Sphere sphere;
        Rectf rects[2];
        uint32_t rectMask;
    };
    // Results of one job. Having its own lists lets a job append without locking; fade and
    // fadeValues grow in step, entry by entry.
    struct Range
    {
        dynamic_array<int32_t> visible{kMemTempJobAlloc};
        dynamic_array<int32_t> fade{kMemTempJobAlloc};
        dynamic_array<float> fadeValues{kMemTempJobAlloc};
    };

    CullResults* cull;
    Plane planes[CullingParameters::kMaxPlanes];
    int32_t planeCount;
    dynamic_array<Candidate> candidates{kMemTempJobAlloc};
    dynamic_array<int32_t> visible{kMemTempJobAlloc};
    JobRange ranges[kMaxJobs];
    Range rangeLists[kMaxJobs];
    int32_t jobCount = 0;
};

namespace
{
// Atomic so that the query can be installed on one thread while another reads it.
std::atomic<CullingLightsQuery> s_LightsQuery{nullptr};

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

Vector3f Unit(const Vector3f& v)
{
    // A zero vector is returned unchanged, which avoids a division by zero for a matrix with a
    // collapsed axis.
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : v;
}

// The spot light's apex and the four corners of its far end.
void GetSpotFrustumPoints(const CullingLight& light, Vector3f points[5])
{
    const Matrix4x4f& m = light.matrix;
    const Vector3f x = Unit(Vector3f(m[0], m[1], m[2]));
    const Vector3f y = Unit(Vector3f(m[4], m[5], m[6]));
    const Vector3f z = Unit(Vector3f(m[8], m[9], m[10]));
    // Half the width of the far end: a range of 10 and a spot angle of 90 degrees give 10 *
    // tan(45) = 10. The axes are normalised above, so the matrix's scale does not stretch the
    // volume.
    const float half = light.range * std::tan(light.spotAngle * 0.5f * kDegreesToRadians);
    const Vector3f apex = light.GetPosition();
    const Vector3f end = apex + z * light.range;
    points[0] = apex;
    points[1] = end - x * half - y * half;
    points[2] = end + x * half - y * half;
    points[3] = end + x * half + y * half;
    points[4] = end - x * half + y * half;
}

float Luminance(const CullingLight& light)
{
    return light.GetLuminance();
}

float MainLightScore(const CullingLight& light)
{
    // Shadows weigh sixteenfold: a shadowed light of luminance 1 scores 16 and beats an unshadowed
    // one of luminance 10.
    return Luminance(light) * (light.hasShadows ? 16.0f : 1.0f);
}

// The first strictly brightest of the directional lights that get lists (null: skipped), or -1.
template<typename Get>
int32_t PickMainLight(int32_t count, Get get)
{
    int32_t best = -1;
    float bestScore = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const CullingLight* candidate = get(i);
        if (candidate == nullptr || candidate->type != CullingLight::kDirectional || candidate->renderMode == 2)
            continue;
        const CullingLight& light = *candidate;
        const float score = MainLightScore(light);
        // The test for best < 0 lets the first eligible light win even with a score of 0; the
        // strict comparison keeps the earlier of two equal lights.
        if (best < 0 || score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

void FillDirectionalLight(VisibleLight& record, const CullingLight& light, bool isMain)
{
    record.light = light;
    record.source = &light;
    record.luminance = Luminance(light);
    record.reachesNear = record.reachesFar = true;
    record.castsShadows = light.hasShadows;
    record.isMainLight = isMain;
    // A directional light has no position to project, so it covers the whole screen. It fills the
    // first rect and its mask bit and leaves the second eye's bit clear.
    record.screenRects[0] = Rectf(0, 0, 1, 1);
    record.screenRectMask = 1;
}

// Directional lights first: the main one, then the others in list order.
void AddDirectionalLights(CullResults& cull, const dynamic_array<const CullingLight*>& directional)
{
    // Lights A, B and C with C as the main one are recorded as C, A, B. When PickMainLight finds
    // none, main is -1, no index matches it, and the loop below adds the whole list in order.
    const int32_t main = PickMainLight(int32_t(directional.size()), [&](int32_t i) { return directional[i]; });
    auto add = [&](int32_t i) {
        FillDirectionalLight(cull.m_VisibleLights.emplace_back(), *directional[i], i == main);
        cull.m_HasShadowedDirectionalLight |= directional[i]->hasShadows;
        ++cull.m_LightKindCounts[CullingLight::kDirectional];
    };
    if (main >= 0)
        add(main);
    for (int32_t i = 0; i < int32_t(directional.size()); ++i)
        if (i != main)
            add(i);
}

void GatherLights(CullResults& cull, CullResults::LightCullingData& data, const CullingLight* lights, int32_t count,
                  dynamic_array<const CullingLight*>& directional)
{
    const LightCullingCamera& camera = cull.m_LightCamera;
    for (int32_t i = 0; i < count; ++i)
    {
        const CullingLight& light = lights[i];
        // The camera's layer mask and its scene mask both have to overlap the light's; either one
        // alone can reject it.
        if (!IsLightActiveForCulling(light, camera.lightCullingMask) || (light.sceneMask & camera.sceneCullingMask) == 0)
            continue;
        switch (light.type)
        {
            case CullingLight::kDirectional: directional.push_back(&light); break;
            case CullingLight::kSpot:
            case CullingLight::kPoint:
            case CullingLight::kArea:
                // A candidate and its shadow flag are pushed together, so one index names the same
                // light in both arrays. The flag is 1 only for shadows at full strength.
                data.candidates.push_back({&light, GetLightBoundingSphere(light), {}, 0});
                cull.m_LightShadowFlags.push_back(light.hasShadows && light.shadowStrength >= 1.0f ? 1 : 0);
                break;
            default: ErrorStringObject("Unsupported light type", light.instanceID); break;
        }
    }
}

// Tests one job's slice of the candidates. A job writes to its own Range and to the candidates of
// its slice, so jobs running side by side do not touch the same entries.
void CullLightRange(void* userData, unsigned index)
{
    CullResults::LightCullingData& data = *static_cast<CullResults::LightCullingData*>(userData);
    CullResults::LightCullingData::Range& range = data.rangeLists[index];
    const int32_t first = int32_t(data.ranges[index].firstItem);
    const int32_t end = first + int32_t(data.ranges[index].itemCount.load());
    for (int32_t i = first; i < end; ++i)
    {
        CullResults::LightCullingData::Candidate& candidate = data.candidates[i];
        const float d = DistanceOutsidePlanes(candidate.sphere.m_Center, data.planes, data.planeCount);
        const float r = candidate.sphere.m_Radius;
        // Closer to the planes than its radius, the sphere reaches into the view, and the costlier
        // screen rect is worked out for such lights alone.
        if (d < r)
        {
            range.visible.push_back(i);
            candidate.rectMask = ComputeLightScreenRect(*candidate.light, candidate.sphere, data.cull->m_LightCamera, candidate.rects);
        }
        else if (d < 2.0f * r)
        {
            range.fade.push_back(i);
            // The fade falls from 1 at one radius outside to 0 at two: with r = 4, a distance of 5
            // gives 1 - 1/4 = 0.75, and at 8 the light is dropped. The two conditions cannot both
            // hold for a radius of 0, so the division is never by zero.
            range.fadeValues.push_back(1.0f - (d - r) / r);
        }
    }
}

void CombineLightRanges(void* userData)
{
    CullResults::LightCullingData& data = *static_cast<CullResults::LightCullingData*>(userData);
    CullResults& cull = *data.cull;
    // Joining by range index rather than by completion order keeps the result the same from run to
    // run, however the jobs were timed.
    for (int32_t r = 0; r < data.jobCount; ++r)
    {
        const CullResults::LightCullingData::Range& range = data.rangeLists[r];
        data.visible.insert(data.visible.end(), range.visible.begin(), range.visible.end());
        cull.m_FadeLightIndices.insert(cull.m_FadeLightIndices.end(), range.fade.begin(), range.fade.end());
        cull.m_FadeLightValues.insert(cull.m_FadeLightValues.end(), range.fadeValues.begin(), range.fadeValues.end());
    }
}

// The visible lights in their order (directional, then spot, point and area records), then per
// kind the lights off screen: visible without a screen rect at full brightness, then the fading
// ones at their fade.
void GroupActiveLights(CullResults& cull, const CullResults::LightCullingData& data)
{
    ActiveLights& active = cull.m_ActiveLights;
    active.Clear();
    for (const VisibleLight& record : cull.m_VisibleLights)
        if (record.light.type == CullingLight::kDirectional)
        {
            // The index is taken before Add appends, so it is the position the main light is about
            // to get.
            if (record.isMainLight)
                active.mainLightIndex = int32_t(active.lights.size());
            active.Add(ActiveLights::kDirectional, record.light, record.luminance, Sphere(record.light.GetPosition(), 0.0f), record.bounds);
        }
    // The table's order is the order of the groups in the active list. Filling one section
    // completely before the next keeps each section contiguous, so the section sizes are enough to
    // find it.
    const struct
    {
        int32_t type;
        ActiveLights::Section onScreen;
        ActiveLights::Section offScreen;
    } kKinds[] = {{CullingLight::kSpot, ActiveLights::kSpot, ActiveLights::kOffscreenSpot},
                  {CullingLight::kPoint, ActiveLights::kPoint, ActiveLights::kOffscreenPoint},
                  {CullingLight::kArea, ActiveLights::kArea, ActiveLights::kOffscreenArea}};
    for (const auto& kind : kKinds)
        for (const VisibleLight& record : cull.m_VisibleLights)
            if (record.light.type == kind.type)
                active.Add(kind.onScreen, record.light, record.luminance, GetLightBoundingSphere(record.light), record.bounds);
    for (const auto& kind : kKinds)
    {
        const auto add = [&](int32_t index, float fade) {
            const CullResults::LightCullingData::Candidate& candidate = data.candidates[index];
            if (candidate.light->type != kind.type)
                return;
            const float r = candidate.sphere.m_Radius;
            // Brightness is scaled here and the fade is passed on as well: luminance 2 at fade
            // 0.75 is stored as brightness 1.5 with an intensity factor of 0.75.
            active.Add(kind.offScreen,
                       *candidate.light,
                       Luminance(*candidate.light) * fade,
                       candidate.sphere,
                       AABB(candidate.sphere.m_Center, Vector3f(r, r, r)),
                       fade);
        };
        for (int32_t index : cull.m_OffscreenLightIndices)
            add(index, 1.0f);
        for (size_t i = 0; i < cull.m_FadeLightIndices.size(); ++i)
            add(cull.m_FadeLightIndices[i], cull.m_FadeLightValues[i]);
    }
}

int32_t InvokeExtraLights(CullResults& cull, CullResults::LightCullingData& data, int32_t kind)
{
    // The callbacks report through this counter, so with none registered the result stays 0.
    int32_t added = 0;
    GlobalCallbacks::extraLights.Invoke(nullptr, &cull, &data, &added, kind);
    return added;
}

// Kind by kind (spot, point, area), each in visible order: a light without a screen rect goes to
// the off-screen list; the others get records. The extra lights of a kind follow its own.
void FinishLightCulling(void* userData)
{
    CullResults::LightCullingData* data = static_cast<CullResults::LightCullingData*>(userData);
    CullResults& cull = *data->cull;
    for (int32_t kind : {int32_t(CullingLight::kSpot), int32_t(CullingLight::kPoint), int32_t(CullingLight::kArea)})
    {
        for (int32_t index : data->visible)
        {
            const CullResults::LightCullingData::Candidate& candidate = data->candidates[index];
            if (candidate.light->type != kind)
                continue;
            if (candidate.rectMask == 0)
            {
                // The index is kept instead of a record; GroupActiveLights resolves it through the
                // candidates, which is why it has to run before the data is deleted.
                cull.m_OffscreenLightIndices.push_back(index);
                continue;
            }
            VisibleLight& record = cull.m_VisibleLights.emplace_back();
            record.screenRects[0] = candidate.rects[0];
            record.screenRects[1] = candidate.rects[1];
            record.screenRectMask = candidate.rectMask;
            // Called after the rects are copied, because it clears them again for a spot light
            // that lies beyond the far plane. In the other order the copied rects would undo that.
            FillVisibleLight(record, *candidate.light, candidate.sphere, cull.m_LightCamera);
            ++cull.m_LightKindCounts[kind];
        }
        if (kind != CullingLight::kArea)
            cull.m_ExtraLightCount += InvokeExtraLights(cull, *data, kind);
    }
    cull.m_VisibleLightCount = int32_t(cull.m_VisibleLights.size());
    // Directional records come first in the array, so their count is also the index of the first
    // local light. The total is taken after the extra lights have had their chance to add records.
    CullLocalShadowCasters(cull, cull.m_LightKindCounts[CullingLight::kDirectional], cull.m_VisibleLightCount);
    GroupActiveLights(cull, *data);
    // Builds the identity mapping over candidates and extra lights: 3 candidates and 2 extra
    // lights give 0, 1, 2, 3, 4.
    const int32_t indexCount = int32_t(cull.m_LightShadowFlags.size()) + cull.m_ExtraLightCount;
    cull.m_LightIndices.resize_uninitialized(size_t(indexCount));
    for (int32_t i = 0; i < indexCount; ++i)
        cull.m_LightIndices[i] = i;
    // Cleared before the deletion so that the cull results do not keep a pointer to freed memory.
    cull.m_LightCulling = nullptr;
    VZ_DELETE(data, kMemTempJobAlloc);
}
}

void ActiveLights::Clear()
{
    lights.clear();
    std::fill(std::begin(sectionSizes), std::end(sectionSizes), 0);
    mainLightIndex = -1;
}

// Appends at the end and merely counts the entry for its section. Callers have to add section by
// section, or the sizes no longer describe contiguous runs.
void ActiveLights::Add(Section section, const CullingLight& light, float brightness, const Sphere& rangeSphere, const AABB& bounds,
                       float intensityFactor)
{
    ActiveLight& entry = lights.emplace_back();
    entry.light = light;
    entry.brightness = brightness;
    entry.intensityFactor = intensityFactor;
    entry.rangeSphere = rangeSphere;
    entry.bounds = bounds;
    ++sectionSizes[section];
}

void SetCullingLightsQuery(CullingLightsQuery query)
{
    s_LightsQuery.store(query);
}

void GetCullingLights(const CullingLight*& lights, int32_t& count)
{
    // Set first so that callers get an empty list when no query is installed.
    lights = nullptr;
    count = 0;
    if (const CullingLightsQuery query = s_LightsQuery.load())
        query(lights, count);
}

bool IsLightActiveForCulling(const CullingLight& light, uint32_t cullingMask)
{
    // Rejections that hold for the remaining types too. Point and spot lights must also have a
    // usable range, and a spot light an angle; directional and area lights pass without a range
    // test.
    if (light.type == CullingLight::kDisc || light.bakedOnly || (light.cullingMask & cullingMask) == 0 || light.intensity < 0.001f)
        return false;
    if (light.type == CullingLight::kPoint)
        return light.range >= 0.00000001f;
    if (light.type == CullingLight::kSpot)
        return light.range >= 0.001f && light.spotAngle >= 0.001f;
    return true;
}

int32_t FindBrightestDirectionalLight(const CullingLight* lights, int32_t count, bool onlyActive, uint64_t sceneMask)
{
    // Skipped lights become null instead of being removed, so the result is an index into the
    // caller's array. Without onlyActive the scene mask is ignored, but lights with render mode 2
    // are still passed over.
    return PickMainLight(count, [&](int32_t i) -> const CullingLight* {
        const CullingLight& light = lights[i];
        const bool skipped = onlyActive && (!IsLightActiveForCulling(light, 0xFFFFFFFFu) || (light.sceneMask & sceneMask) == 0);
        return skipped ? nullptr : &light;
    });
}

Sphere GetLightBoundingSphere(const CullingLight& light)
{
    if (light.hasCustomBoundingSphere)
    {
        const Matrix4x4f& m = light.matrix;
        // A sphere cannot stretch unevenly, so the largest axis scale is used to keep it
        // enclosing: scales of 1, 2 and 3 turn a radius of 2 into 6.
        const float scale =
            std::max({Magnitude(Vector3f(m[0], m[1], m[2])), Magnitude(Vector3f(m[4], m[5], m[6])), Magnitude(Vector3f(m[8], m[9], m[10]))});
        return Sphere(m.MultiplyPoint3(light.customBoundingSphere.m_Center), light.customBoundingSphere.m_Radius * scale);
    }
    if (light.type == CullingLight::kArea)
        return Sphere(light.GetPosition(), light.areaRange);
    const float radius = light.type == CullingLight::kSpot ? light.range * light.spotBoundingFactor : light.range;
    return Sphere(light.GetPosition(), radius);
}

// Projects the light's volume for up to two eyes and returns a mask with a bit for each eye that
// got a rect, which is in 0 to 1 screen coordinates. Entries past the camera's eye count are not
// written, so callers should go by the mask.
uint32_t ComputeLightScreenRect(const CullingLight& light, const Sphere& sphere, const LightCullingCamera& camera, Rectf rects[2])
{
    uint32_t mask = 0;
    // The volume as polygons: the spot's four sides and its far end, or the sphere box's six faces.
    Vector3f points[24];
    int counts[6];
    int polygonCount;
    if (light.type == CullingLight::kSpot)
    {
        Vector3f p[5];
        GetSpotFrustumPoints(light, p);
        for (int side = 0; side < 4; ++side)
        {
            // Each side joins the apex to two neighbouring far corners, and the modulo closes the
            // ring: side 3 uses corners 4 and 1. The four triangles fill points 0 to 11 and the
            // far end follows at 12 to 15.
            points[side * 3 + 0] = p[0];
            points[side * 3 + 1] = p[1 + side];
            points[side * 3 + 2] = p[1 + (side + 1) % 4];
            counts[side] = 3;
        }
        for (int i = 0; i < 4; ++i)
            points[12 + i] = p[1 + i];
        counts[4] = 4;
        polygonCount = 5;
    }
    else
    {
        MinMaxAABB box(AABB(sphere.m_Center, Vector3f(sphere.m_Radius, sphere.m_Radius, sphere.m_Radius)));
        Vector3f c[8];
        box.GetCorners(c);
        // The indices rely on the order in which GetCorners returns the box's corners; with
        // another order the quads would no longer be faces.
        const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                points[f * 4 + k] = c[faces[f][k]];
            counts[f] = 4;
        }
        polygonCount = 6;
    }
    for (int32_t eye = 0; eye < camera.eyeCount && eye < 2; ++eye)
    {
        rects[eye] = Rectf(0, 0, 0, 0);
        if (camera.fullScreenLightRects)
        {
            rects[eye] = Rectf(0, 0, 1, 1);
            mask |= 1u << eye;
            continue;
        }
        MinMaxAABB bounds;
        CalculateClipSpaceBounds(points, counts, polygonCount, camera.worldToClip[eye], bounds);
        // Bounds with a minimum above the maximum mean that nothing was left to project for this
        // eye. Its rect stays empty and its mask bit clear.
        if (bounds.m_Min.x > bounds.m_Max.x || bounds.m_Min.y > bounds.m_Max.y)
            continue;
        // Maps clip space from -1..1 to 0..1: a minimum x of -0.5 and a maximum of 0.5 give x =
        // 0.25 and a width of 0.5.
        rects[eye] = Rectf((bounds.m_Min.x + 1.0f) * 0.5f,
                           (bounds.m_Min.y + 1.0f) * 0.5f,
                           (bounds.m_Max.x - bounds.m_Min.x) * 0.5f,
                           (bounds.m_Max.y - bounds.m_Min.y) * 0.5f);
        mask |= 1u << eye;
    }
    return mask;
}

void FillVisibleLight(VisibleLight& record, const CullingLight& light, const Sphere& sphere, const LightCullingCamera& camera)
{
    record.light = light;
    record.source = &light;
    record.luminance = Luminance(light);
    // Depth of the sphere's centre along the view direction, not its straight-line distance, so it
    // compares directly with the near and far planes.
    const float z = Dot(sphere.m_Center - camera.position, camera.viewDirection);
    const float r = sphere.m_Radius;
    float shadowDepth = z - r;
    record.inView = true;
    if (light.type == CullingLight::kSpot)
    {
        Vector3f points[5];
        GetSpotFrustumPoints(light, points);
        float minDepth = std::numeric_limits<float>::infinity(), maxDepth = -minDepth;
        MinMaxAABB box;
        for (const Vector3f& p : points)
        {
            const float depth = Dot(p - camera.position, camera.viewDirection);
            minDepth = std::min(minDepth, depth);
            maxDepth = std::max(maxDepth, depth);
            box.Encapsulate(p);
        }
        // The small margins favour intersection: with a near plane at 1, a light whose closest
        // point is at 1.0005 still counts as reaching it.
        record.reachesNear = camera.nearPlane * 1.001f >= minDepth;
        record.reachesFar = camera.farPlane * 0.999f <= maxDepth;
        record.bounds = AABB(box);
        // Both depths are lower bounds, so the larger one is tighter. A spot with its apex at
        // depth 10 pointing away, with a sphere radius of 5, gives max(5, 10) = 10, where the
        // sphere alone would say 5.
        shadowDepth = std::max(z - r, minDepth);
        if (shadowDepth > camera.farPlane)
        {
            record.inView = false;
            record.screenRects[0] = record.screenRects[1] = Rectf(0, 0, 0, 0);
            record.screenRectMask = 0;
        }
    }
    else
    {
        // The radius is widened by 1.27 for these tests: a centre at depth 10 with a radius of 5
        // is taken to begin at 3.65 instead of 5. The bounds below use the plain radius.
        record.reachesNear = camera.nearPlane * 1.001f >= z - 1.27f * r;
        record.reachesFar = camera.farPlane * 0.999f <= z + 1.27f * r;
        record.bounds = AABB(sphere.m_Center, Vector3f(r, r, r));
    }
    // Beyond the light's own setting, its nearest depth must lie within the shadow distance: with
    // a distance of 40, a light that begins at 45 casts none. A shadow distance that ends before
    // the near plane switches shadows off for the view.
    record.castsShadows = light.hasShadows && shadowDepth < camera.shadowDistance && camera.shadowDistance > camera.nearPlane && record.inView;
}

void ScheduleLightCulling(CullResults& cull)
{
    const CullingLight* lights = nullptr;
    int32_t count = 0;
    GetCullingLights(lights, count);
    cull.m_VisibleLights.clear();
    cull.m_VisibleLightCount = 0;
    cull.m_ActiveLights.Clear();
    // Extra-light callbacks may supply lights of their own, so the work is skipped only if there
    // are neither lights nor callbacks. The lists were reset above, so an early return leaves no
    // visible lights from an earlier run.
    if (count == 0 && GlobalCallbacks::extraLights.GetCount() == 0)
        return;

    CullResults::LightCullingData* data = VZ_NEW(CullResults::LightCullingData, kMemTempJobAlloc)();
    data->cull = &cull;
    // Clamped to the size of the planes array. The jobs then read this copy instead of the culling
    // parameters.
    data->planeCount = std::min(cull.m_CullingParameters.cullingPlaneCount, CullingParameters::kMaxPlanes);
    std::copy(cull.m_CullingParameters.cullingPlanes, cull.m_CullingParameters.cullingPlanes + data->planeCount, data->planes);
    cull.m_LightCulling = data;

    // Temporary on purpose: the records made from it copy the light and keep a pointer to the
    // light itself, not to this array.
    dynamic_array<const CullingLight*> directional(kMemTempAlloc);
    GatherLights(cull, *data, lights, count, directional);
    AddDirectionalLights(cull, directional);
    // Shadow caster entries stay in place while their jobs run: room for every light first.
    cull.m_ShadowCasterCullingLights.reserve(directional.size() + data->candidates.size());
    cull.m_ShadowCulling.sceneCullFence = cull.m_SceneCullFence;
    // At this point the visible list holds just the directional records, so the range from 0 to
    // its size covers exactly those.
    CullDirectionalShadowCasters(cull, 0, int32_t(cull.m_VisibleLights.size()));
    if (!data->candidates.empty())
    {
        data->jobCount = SplitWorkIntoJobRanges(data->ranges, int32_t(data->candidates.size()), CullResults::LightCullingData::kLightsPerJob);
        ScheduleParallelForJobAfter(cull.m_LightCullFence, &CullLightRange, data, data->jobCount, &CombineLightRanges, cull.m_CullDependency);
    }
    // Scheduled even without candidates, since it also invokes the extra-light callbacks and frees
    // the data. From here on the job owns data, which must not be touched after this call.
    ScheduleSingleJobAfter(cull.m_LightsDoneFence, &FinishLightCulling, data, cull.m_LightCullFence);
}
