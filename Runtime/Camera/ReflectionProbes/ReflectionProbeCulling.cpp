/*
 * Culls reflection probes for one camera on jobs and turns the result into records that the render
 * loops blend per node. ScheduleReflectionProbeCulling picks candidates by scene mask,
 * CullProbeRange tests them in parallel ranges, CombineProbeRanges closes the gaps between ranges,
 * and BuildVisibleProbeRecordsJob then copies the records out and frees the shared block. The cull
 * data may be rebuilt between these steps, so each job takes the mutex and checks its indices
 * against the present record count. GetNodeReflectionProbeData is the later, per-node step.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeCulling.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeBlending.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/JobRanges.h"

namespace
{
constexpr int32_t kMaxRanges = 16;
constexpr int32_t kMinCandidatesPerRange = 16;

struct ProbeCullingJobData
{
    const CullingParameters* planes;
    ReflectionProbesCullData* cullData;
    const int64_t* candidates;
    JobRange ranges[kMaxRanges];
    int32_t rangeCount;
    // Scratch planes per range, so that parallel ranges never write to the same row.
    Plane transformed[kMaxRanges][CullingParameters::kMaxPlanes];
    int32_t rangeVisible[kMaxRanges];
    // Shared by the ranges: each writes from its own firstItem on, within its share of the
    // candidates.
    int64_t* visible;
    int64_t* visibleCount;
};

// The camera's plane in the probe's frame: rotated by the probe matrix around its position, so the
// world-aligned bounds entry (position plus offset) tests as the probe's oriented box.
Plane TransformPlane(const Plane& plane, const Matrix4x4f& m)
{
    const Vector3f& n = plane.m_Normal;
    const Vector3f c0(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
    const Vector3f c1(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
    const Vector3f c2(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
    const Vector3f t(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    const Vector3f rotated(Dot(n, c0), Dot(n, c1), Dot(n, c2));
    const float length = Magnitude(rotated);
    const float s = length > 0.0f ? 1.0f / length : 0.0f;
    // A point x of the unturned box stands at R(x - t) + t in the world; putting that into the
    // plane equation gives the normal and distance here. With a quarter turn about y at t = (10,
    // 0, 0), the plane (0, 0, -1), -1.5 becomes (1, 0, 0), -11.5. A zero length gives an all-zero
    // plane, which rejects nothing.
    return Plane(rotated * s, s * (plane.m_Distance + Dot(n, t) - Dot(rotated, t)));
}

bool IsBoxInsidePlanes(const AABB& box, const Plane* planes, int32_t count)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    for (int32_t p = 0; p < count; ++p)
    {
        const Vector3f& m = planes[p].m_Normal;
        // The farthest the box extends along the normal from its centre. The box is rejected only
        // when even that corner is behind the plane, so a box that straddles it stays.
        const float reach = std::fabs(m.x) * std::fabs(e.x) + std::fabs(m.y) * std::fabs(e.y) + std::fabs(m.z) * std::fabs(e.z);
        if (planes[p].m_Distance + Dot(m, c) + reach < 0.0f)
            return false;
    }
    return true;
}

void CullProbeRange(void* userData, unsigned rangeIndex)
{
    ProbeCullingJobData& data = *static_cast<ProbeCullingJobData*>(userData);
    const JobRange& range = data.ranges[rangeIndex];
    const int64_t first = range.firstItem;
    const int64_t count = range.itemCount.load();
    const int32_t planeCount = std::min(data.planes->cullingPlaneCount, CullingParameters::kMaxPlanes);
    Plane* transformed = data.transformed[rangeIndex];
    ReflectionProbesCullData& cull = *data.cullData;
    // Held over the whole loop, so the size test and the reads that follow see the same records
    // and bounds.
    MutexAutoLock lock(cull.mutex);
    int32_t written = 0;
    for (int64_t i = first; i < first + count; ++i)
    {
        const int64_t index = data.candidates[i];
        // The records were rebuilt smaller since the candidates were chosen: that probe is gone.
        if (index < 0 || index >= int64_t(cull.records.size()))
            continue;
        const Matrix4x4f& matrix = cull.records[size_t(index)].probeMatrix;
        for (int32_t p = 0; p < planeCount; ++p)
            transformed[p] = TransformPlane(data.planes->cullingPlanes[p], matrix);
        // The bounds are not turned by the probe's matrix; the planes were turned the other way
        // instead.
        if (IsBoxInsidePlanes(cull.bounds[size_t(index)], transformed, planeCount))
            data.visible[first + written++] = index;
    }
    data.rangeVisible[rangeIndex] = written;
}

void CombineProbeRanges(void* userData)
{
    ProbeCullingJobData* data = static_cast<ProbeCullingJobData*>(userData);
    int64_t total = 0;
    for (int32_t r = 0; r < data->rangeCount; ++r)
    {
        const int64_t first = data->ranges[r].firstItem;
        // Packs the array in place. The write position never passes the read position, because
        // each earlier range wrote at most its own item count. With ranges starting at 0 and 20
        // and 5 and 3 visible, items 20 to 22 move to 5 to 7.
        for (int32_t k = 0; k < data->rangeVisible[r]; ++k)
            data->visible[total++] = data->visible[first + k];
    }
    *data->visibleCount = total;
    // This runs after the last range, so nothing uses the job data any more.
    VZ_DELETE(data, kMemTempJobAlloc);
}
}

void CullReflectionProbes(JobFence& fence, const CullingParameters& planes, ReflectionProbesCullData& cullData, const int64_t* candidates,
                          int32_t candidateCount, int64_t* visible, int64_t* visibleCount)
{
    if (candidateCount <= 0)
        return;
    ProbeCullingJobData* data = VZ_NEW(ProbeCullingJobData, kMemTempJobAlloc)();
    data->planes = &planes;
    data->cullData = &cullData;
    data->candidates = candidates;
    data->visible = visible;
    data->visibleCount = visibleCount;
    data->rangeCount = SplitWorkIntoJobRanges(data->ranges, candidateCount, kMinCandidatesPerRange);
    // CombineProbeRanges reads these counts, so they start from a known 0.
    std::fill(std::begin(data->rangeVisible), std::end(data->rangeVisible), 0);
    ScheduleParallelForJob(fence, &CullProbeRange, data, data->rangeCount, &CombineProbeRanges);
}

void BuildVisibleProbeRecords(dynamic_array<VisibleProbeRecord>& output, ReflectionProbesCullData& cullData, const int64_t* candidates,
                              int32_t candidateCount, const int64_t* visible, int64_t visibleCount)
{
    MutexAutoLock lock(cullData.mutex);
    const size_t recordCount = cullData.records.size();
    output.reserve(output.size() + size_t(std::max(candidateCount, 0)));
    dynamic_array<uint32_t> visibleBits(kMemTempJobAlloc);
    // One bit per record, so each candidate's flag is a lookup and not a search through visible.
    // 40 records take 2 words; index 37 is bit 5 of word 1.
    visibleBits.resize_initialized((recordCount + 31) / 32, 0u);
    for (int64_t v = 0; v < visibleCount; ++v)
        if (visible[v] >= 0 && size_t(visible[v]) < recordCount)
            visibleBits[size_t(visible[v]) / 32] |= 1u << (size_t(visible[v]) % 32);
    for (int32_t c = 0; c < candidateCount; ++c)
    {
        const int64_t index = candidates[c];
        // The records may have shrunk since the candidates were chosen. Such a candidate is
        // skipped, so the output can be shorter than the candidate list.
        if (index < 0 || size_t(index) >= recordCount)
            continue;
        VisibleProbeRecord& entry = output.emplace_back();
        entry.record = cullData.records[size_t(index)];
        entry.bounds = cullData.bounds[size_t(index)];
        entry.recordIndex = index;
        entry.visible = (visibleBits[size_t(index) / 32] & (1u << (size_t(index) % 32))) != 0;
    }
}

void BuildVisibleProbeRecordsJob(void* jobRecord)
{
    VisibleProbeJobRecord* record = static_cast<VisibleProbeJobRecord*>(jobRecord);
    BuildVisibleProbeRecords(*record->output, *record->cullData, record->candidates, record->candidateCount, record->visible, record->visibleCount);
    // The record stands at the start of its block, so this frees both index arrays with it. They
    // must not be used after this job.
    VZ_FREE(kMemTempJobAlloc, record);
}

bool ScheduleReflectionProbeCulling(JobFence& fence, const CullingParameters& planes, ReflectionProbesCullData& cullData, uint64_t sceneCullingMask,
                                    dynamic_array<VisibleProbeRecord>& output)
{
    // The main thread is the only writer of the records, so it reads them without the lock.
    const size_t recordCount = cullData.records.size();
    int32_t candidateCount = 0;
    for (const ReflectionProbeCullRecord& record : cullData.records)
        candidateCount += (record.sceneMask & sceneCullingMask) != 0 ? 1 : 0;
    if (candidateCount == 0)
        return false;
    // One block: the record, then the candidate and visible index arrays.
    const size_t header = (sizeof(VisibleProbeJobRecord) + alignof(int64_t) - 1) / alignof(int64_t) * alignof(int64_t);
    // Both arrays have room for every record, the most that can become candidates or be visible.
    void* block = VZ_MALLOC_ALIGNED(kMemTempJobAlloc, header + 2 * recordCount * sizeof(int64_t), alignof(VisibleProbeJobRecord));
    VisibleProbeJobRecord* record = new (block) VisibleProbeJobRecord();
    record->cullData = &cullData;
    record->candidates = reinterpret_cast<int64_t*>(static_cast<uint8_t*>(block) + header);
    record->visible = record->candidates + recordCount;
    record->candidateCount = 0;
    // The culling jobs write this field through the pointer passed below, so the block has to
    // outlive them; the build job reads the count and then frees it.
    record->visibleCount = 0;
    record->output = &output;
    for (size_t i = 0; i < recordCount; ++i)
        if ((cullData.records[i].sceneMask & sceneCullingMask) != 0)
            record->candidates[record->candidateCount++] = int64_t(i);
    JobFence cullFence;
    CullReflectionProbes(cullFence, planes, cullData, record->candidates, record->candidateCount, record->visible, &record->visibleCount);
    // Running after cullFence lets the caller wait on the one fence for the whole chain.
    ScheduleSingleJobAfter(fence, &BuildVisibleProbeRecordsJob, record, cullFence);
    return true;
}

void GetNodeReflectionProbeData(const ReflectionProbeBlock& defaultBlock, const VisibleProbeRecord* visible, const PerObjectLightLists* lists,
                                const RenderNode& node, int32_t nodeIndex, ReflectionProbeBlock& out)
{
    if ((node.flags & kRendererReflectionProbeUsageMask) == 0)
    {
        out = defaultBlock;
        return;
    }
    const int32_t* indices = nullptr;
    int32_t count = 0;
    // A node's list runs from its own offset to the next one, so n nodes need n + 1 offsets. With
    // offsets 0 and 1, node 0 has one probe and node 1 has no list, which gives the default block.
    if (lists != nullptr && nodeIndex >= 0 && size_t(nodeIndex) + 1 < lists->probeOffsets.size())
    {
        const int32_t begin = lists->probeOffsets[size_t(nodeIndex)];
        count = lists->probeOffsets[size_t(nodeIndex) + 1] - begin;
        indices = count > 0 ? lists->probeIndices.data() + begin : nullptr;
    }
    BlendRendererReflectionProbes(defaultBlock, visible, node, indices, count, out);
}
