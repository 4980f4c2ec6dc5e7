#pragma once
// What the device asks of the geometry-job scheduler, which the renderers install: job fences
// are indices, -1 none.
#include <cstdint>

typedef int32_t GeometryJobFence;
inline constexpr GeometryJobFence kNoGeometryJobFence = -1;

struct GeometryJobInstruction;
struct DynamicVBOGeometryJobData;

class GeometryJobTasks
{
public:
    virtual ~GeometryJobTasks() = default;
    virtual void ScheduleGeometryJobs(const GeometryJobInstruction* jobs, const GeometryJobFence* fences, uint32_t count) = 0;
    virtual void ScheduleGeometryJobsWithCallbacks(void (*job)(void*), void (*completion)(void*), const GeometryJobInstruction* jobs,
                                                   const GeometryJobFence* fences, uint32_t count) = 0;
    virtual void ScheduleDynamicVBOGeometryJob(const DynamicVBOGeometryJobData& data) = 0;
    // Waits for the job of the fence and clears its slot.
    virtual void CompleteFence(GeometryJobFence fence) = 0;
};
