/*
 * Takes the registered culling groups through one camera's cull and reports what changed.
 * CullAndSendEvents gathers each group's inputs into one job data block, deals the spheres into
 * ranges and waits for the jobs, which write one state byte per sphere. Only then does the calling
 * thread compare states with previous states, for the groups that target the camera, and pass the
 * differences to the event sink. The jobs never touch the previous states, so a change computed
 * during another camera's cull stays unreported until the target camera's own cull.
 */
#include "Runtime/Camera/Culling/CullingGroupCulling.h"
#include <immintrin.h>
#include <algorithm>
#include <atomic>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

// CullingGroup names this struct as a friend, which gives the code here raw access to its private
// arrays. The pointers hold only until the group's spheres or thresholds are set again, since that
// may resize the arrays.
struct CullingGroupCullingAccess
{
    static const Vector4f* Spheres(const CullingGroup& g) { return g.m_Spheres; }
    static uint8_t* States(CullingGroup& g) { return g.m_States.data(); }
    static uint8_t* PreviousStates(CullingGroup& g) { return g.m_PreviousStates.data(); }
    static const Vector4f* Thresholds(const CullingGroup& g) { return g.m_Thresholds.data(); }
    static bool KeepsVisibleBeyondLastBand(const CullingGroup& g) { return g.m_KeepVisibleBeyondLastBand; }
};

namespace
{
constexpr int32_t kMaxJobs = 16;
constexpr int32_t kSpheresPerJob = 256;

// The default sink. Without built scripting classes, the method or a managed object, the batch is
// dropped, and because SendCullingGroupEvents has already advanced the previous states, those
// changes are not offered again.
void SendEventsToScript(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
{
    const CoreScriptingClasses* classes = GetCoreScriptingClassesIfBuilt();
    ScriptingMethodPtr method = classes != nullptr ? classes->MethodToInvoke(kCore_CullingGroup_SendEvents) : nullptr;
    ScriptingObjectPtr object = group.GetManagedObject();
    if (method == nullptr || object == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(object);
    // The script receives the address of the native buffer itself. SendCullingGroupEvents clears
    // and refills that buffer for the next pass, so the address is good only during this call.
    invocation.AddIntPtr(const_cast<CullingGroupEvent*>(events));
    invocation.AddInt(count);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Never null: it starts at the default, and SetCullingGroupEventSink puts the default back when
// given null, so the sink is called without a check.
std::atomic<CullingGroupEventSink> s_EventSink{&SendEventsToScript};

// One group's inputs as the jobs read them.
struct GroupWork
{
    const Vector4f* spheres;
    // Copied on the calling thread before scheduling, so the jobs never have to resolve a
    // transform.
    Vector4f reference;
    const Vector4f* thresholds;
    int32_t bandCount;
    int32_t kind;
    bool cullBeyondLastBand;
    uint8_t* states;
};

// One camera's job data (temporary job memory, freed once the caller has waited).
struct CullingGroupJobData
{
    Plane planes[CullingParameters::kMaxPlanes];
    int32_t planeCount = 0;
    dynamic_array<GroupWork> work{kMemTempJobAlloc};
    dynamic_array<CullingGroupRange> ranges{kMemTempJobAlloc};
    // One entry more than the job limit, because each job, the last included, reads its end from
    // the following entry.
    int32_t jobStarts[kMaxJobs + 1] = {};
};

// Ranges never overlap, so two jobs sharing a split group still write different state bytes and
// need no lock.
void CullRange(const CullingGroupJobData& data, const CullingGroupRange& range)
{
    const GroupWork& work = data.work[range.group];
    const Vector4f* spheres = work.spheres + range.firstSphere;
    uint8_t* states = work.states + range.firstSphere;
    switch (work.kind)
    {
        case kCullingGroupClearVisibility:
            for (int32_t i = 0; i < range.count; ++i)
                states[i] &= uint8_t(~kCullingGroupVisible);
            break;
        case kCullingGroupVisibility: CullSpheresAgainstPlanes(spheres, range.count, data.planes, data.planeCount, states); break;
        case kCullingGroupDistance: ComputeCullingGroupBands(spheres, range.count, work.reference, work.thresholds, work.bandCount, states); break;
        case kCullingGroupVisibilityDistance:
            // The bands must come first: they overwrite the whole byte and would erase a visible
            // bit set earlier, while the plane test changes bit 7 alone. That overwrite is also
            // why kCullingGroupDistance needs no separate clearing of the visible bit.
            ComputeCullingGroupBands(spheres, range.count, work.reference, work.thresholds, work.bandCount, states);
            CullSpheresAgainstPlanes(spheres, range.count, data.planes, data.planeCount, states);
            break;
        default: break;
    }
    // A band equal to bandCount means that every threshold was exceeded. With thresholds 25 and
    // 100, a value of 128 gives band 2, so a visible 0x82 becomes 0x02: the band stays and only
    // the visibility goes.
    if (work.cullBeyondLastBand)
        for (int32_t i = 0; i < range.count; ++i)
            if ((states[i] & kCullingGroupBandMask) >= work.bandCount)
                states[i] &= uint8_t(~kCullingGroupVisible);
}

void CullingGroupJob(void* userData, unsigned job)
{
    const CullingGroupJobData& data = *static_cast<const CullingGroupJobData*>(userData);
    for (int32_t r = data.jobStarts[job]; r < data.jobStarts[job + 1]; ++r)
        CullRange(data, data.ranges[r]);
}

// (x, y, z, r) lanes of four spheres, one register per component.
void LoadFourSpheres(const Vector4f* spheres, __m128& x, __m128& y, __m128& z, __m128& r)
{
    x = _mm_loadu_ps(&spheres[0].x);
    y = _mm_loadu_ps(&spheres[1].x);
    z = _mm_loadu_ps(&spheres[2].x);
    r = _mm_loadu_ps(&spheres[3].x);
    // Before this step each register holds one whole sphere; the transpose turns those rows into
    // the four x, y, z and radius lanes.
    _MM_TRANSPOSE4_PS(x, y, z, r);
}
}

int32_t DealCullingGroupSpheres(const int32_t* sphereCounts, int32_t groupCount, int32_t workerCount, dynamic_array<CullingGroupRange>& ranges,
                                int32_t jobStarts[17])
{
    ranges.clear();
    int64_t total = 0;
    for (int32_t g = 0; g < groupCount; ++g)
        total += std::max(sphereCounts[g], 0);
    if (total == 0)
    {
        jobStarts[0] = 0;
        return 0;
    }
    const int32_t jobs = CalculateJobCountForWorkers(int32_t(total), kSpheresPerJob, workerCount);
    // Rounded up so that the jobs together cover the total. Counts of 300, 100, 0 and 112 with 4
    // workers make 512 spheres and 2 jobs of 256: group 0 is cut at sphere 256, its remaining 44
    // open job 1, and jobStarts becomes 0, 1, 4.
    const int64_t perJob = (total + jobs - 1) / jobs;
    int32_t job = 0;
    int64_t inJob = 0;
    jobStarts[0] = 0;
    for (int32_t g = 0; g < groupCount; ++g)
    {
        int32_t first = 0;
        int32_t left = std::max(sphereCounts[g], 0);
        while (left > 0)
        {
            // A full job is closed only when another sphere is waiting, so the last job is never
            // empty even when the total divides evenly.
            if (inJob == perJob)
            {
                jobStarts[++job] = int32_t(ranges.size());
                inJob = 0;
            }
            const int32_t take = int32_t(std::min<int64_t>(left, perJob - inJob));
            ranges.push_back({g, first, take});
            first += take;
            left -= take;
            inJob += take;
        }
    }
    jobStarts[job + 1] = int32_t(ranges.size());
    return job + 1;
}

void ComputeCullingGroupBands(const Vector4f* spheres, int32_t count, const Vector4f& reference, const Vector4f* thresholds, int32_t bandCount,
                              uint8_t* states)
{
    const __m128 rx = _mm_set1_ps(reference.x), ry = _mm_set1_ps(reference.y), rz = _mm_set1_ps(reference.z);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        __m128 x, y, z, r;
        LoadFourSpheres(spheres + i, x, y, z, r);
        const __m128 dx = _mm_sub_ps(x, rx), dy = _mm_sub_ps(y, ry), dz = _mm_sub_ps(z, rz);
        const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        // This is not the squared distance to the sphere's surface: a centre 5 away with radius 3
        // gives 25 − 9 = 16, although the surface is 2 away. Thresholds have to be chosen for this
        // measure.
        const __m128 value = _mm_sub_ps(squared, _mm_mul_ps(r, r));
        __m128i band = _mm_setzero_si128();
        // A true comparison sets all bits of its lane, which is −1 as an integer, so subtracting
        // it adds one. A value of 20 against thresholds 9, 16 and 25 ends at band 2.
        for (int32_t t = 0; t < bandCount; ++t)
            band = _mm_sub_epi32(band, _mm_castps_si128(_mm_cmpgt_ps(value, _mm_loadu_ps(&thresholds[t].x))));
        alignas(16) int32_t bands[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(bands), band);
        for (int32_t k = 0; k < 4; ++k)
            states[i + k] = uint8_t(bands[k]);
    }
    // Takes the up to three spheres left over. The operations keep the order of the wide loop,
    // because where a job boundary falls decides which path a sphere takes, and its band should
    // not depend on that.
    for (; i < count; ++i)
    {
        const Vector4f& s = spheres[i];
        const float dx = s.x - reference.x, dy = s.y - reference.y, dz = s.z - reference.z;
        const float value = (dx * dx + dy * dy + dz * dz) - s.w * s.w;
        int32_t band = 0;
        for (int32_t t = 0; t < bandCount; ++t)
            band += value > thresholds[t].x ? 1 : 0;
        states[i] = uint8_t(band);
    }
}

void CullSpheresAgainstPlanes(const Vector4f* spheres, int32_t count, const Plane* planes, int32_t planeCount, uint8_t* states)
{
    OptimizedPlaneGroup groups[(CullingParameters::kMaxPlanes + 3) / 4];
    // Prepared once per call and reused for each sphere. The limit on the count keeps the prepared
    // planes within the array, whose size is rounded up to whole groups of four.
    const int32_t padded = PrepareOptimizedPlanes(planes, std::min(planeCount, CullingParameters::kMaxPlanes), groups);
    for (int32_t i = 0; i < count; ++i)
    {
        const Sphere sphere(Vector3f(spheres[i].x, spheres[i].y, spheres[i].z), spheres[i].w);
        if (IntersectSphereOptimizedPlanes(sphere, groups, padded))
            states[i] |= kCullingGroupVisible;
        else
            states[i] &= uint8_t(~kCullingGroupVisible);
    }
}

void SetCullingGroupEventSink(CullingGroupEventSink sink)
{
    s_EventSink.store(sink != nullptr ? sink : &SendEventsToScript);
}

void SendCullingGroupEvents(CullingGroup& group)
{
    const int32_t count = group.GetSphereCount();
    const uint8_t* states = CullingGroupCullingAccess::States(group);
    uint8_t* previous = CullingGroupCullingAccess::PreviousStates(group);
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    // Read once, so both passes go to the same sink even if another is set in between.
    const CullingGroupEventSink sink = s_EventSink.load();
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        events.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            const bool visible = (states[i] & kCullingGroupVisible) != 0;
            // Pass 0 leaves hidden changes for pass 1, and pass 1 skips what pass 0 reported
            // because its previous state now matches. A change from 80 to 81 goes out first, one
            // from 80 to 02 second.
            if (states[i] == previous[i] || (pass == 0 && !visible))
                continue;
            // The event has to take the old state before the next statement overwrites it.
            events.push_back({i, previous[i], states[i], {0, 0}});
            previous[i] = states[i];
        }
        sink(group, events.data(), int32_t(events.size()));
    }
}

void CullingGroupManager::CullAndSendEvents(const CullingParameters& parameters, InstanceID cameraInstanceID, const JobFence& dependency)
{
    const int32_t groupCount = int32_t(m_Groups.size());
    if (groupCount == 0)
        return;
    CullingGroupJobData* data = VZ_NEW(CullingGroupJobData, kMemTempJobAlloc)();
    data->planeCount = std::min(parameters.cullingPlaneCount, CullingParameters::kMaxPlanes);
    std::copy(parameters.cullingPlanes, parameters.cullingPlanes + data->planeCount, data->planes);
    dynamic_array<int32_t> sphereCounts(kMemTempAlloc);
    // One entry per group goes into both work and sphereCounts, in m_Groups order, because a
    // range's group number indexes work.
    for (CullingGroup* group : m_Groups)
    {
        const bool target = group->GetTargetCamera() == cameraInstanceID;
        const int32_t bands = group->GetBandCount();
        GroupWork& work = data->work.emplace_back();
        work.kind = target ? (bands > 0 ? kCullingGroupVisibilityDistance : kCullingGroupVisibility)
                           : (bands > 0 ? kCullingGroupDistance : kCullingGroupClearVisibility);
        work.reference = bands > 0 ? group->GetCurrentReferencePoint() : Vector4f(0, 0, 0, 0);
        work.spheres = CullingGroupCullingAccess::Spheres(*group);
        work.thresholds = CullingGroupCullingAccess::Thresholds(*group);
        work.bandCount = bands;
        work.cullBeyondLastBand = !CullingGroupCullingAccess::KeepsVisibleBeyondLastBand(*group);
        work.states = CullingGroupCullingAccess::States(*group);
        sphereCounts.push_back(group->GetSphereCount());
    }
    // Occlusion tests would go to the occlusion module, which this program does not have: the
    // planes serve every camera.
    const int32_t jobs = DealCullingGroupSpheres(sphereCounts.data(), groupCount, GetJobWorkerCount(), data->ranges, data->jobStarts);
    if (jobs > 0)
    {
        JobFence fence;
        ScheduleParallelForJobAfter(fence, &CullingGroupJob, data, jobs, nullptr, dependency);
        // The jobs use this data block and the groups' own arrays through raw pointers, so the
        // wait must come before the block is deleted and before states are read for events.
        CompleteJobFence(fence);
    }
    VZ_DELETE(data, kMemTempJobAlloc);
    // With no spheres in any group nothing is delivered. Once some group has a sphere, even an
    // empty group of this camera gets its two empty deliveries.
    if (jobs == 0)
        return;
    // A handler may destroy groups: walk a copy of the groups of this camera, skipping gone ones.
    dynamic_array<CullingGroup*> targets(kMemTempAlloc);
    for (CullingGroup* group : m_Groups)
        if (group->GetTargetCamera() == cameraInstanceID)
            targets.push_back(group);
    for (CullingGroup* group : targets)
    {
        const int32_t index = group->GetManagerIndex();
        if (index >= 0 && index < int32_t(m_Groups.size()) && m_Groups[index] == group)
            SendCullingGroupEvents(*group);
    }
}
