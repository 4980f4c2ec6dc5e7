#pragma once
// The per-camera computation of culling-group states on the job system and the delivery of their
// changes to the scripts. Spheres are tested four at a time; at least 256 spheres go to a job
// before a second one is made, at most 16 jobs.
#include <cstdint>
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

// What a group's spheres go through for one camera.
enum CullingGroupWorkKind : int32_t
{
    kCullingGroupClearVisibility = 0,   // another camera's group without bands
    kCullingGroupVisibility = 1,        // this camera's group without bands
    kCullingGroupDistance = 2,          // another camera's group with bands
    kCullingGroupVisibilityDistance = 3 // this camera's group with bands
};

// A run of one group's spheres within one job.
struct CullingGroupRange
{
    int32_t group;
    int32_t firstSphere;
    int32_t count;
};

// Deals the spheres of the groups (their counts in order) to jobs in order, each job taking up to
// ceil(total / jobs) spheres, a group's spheres split between consecutive jobs where needed.
// jobStarts gets jobs + 1 entries: job j owns ranges[jobStarts[j]] up to ranges[jobStarts[j + 1]].
// Returns the job count: 0 without spheres, 1 without workers, else the least of 16,
// 2 × workers + 2 and ceil(total / 256).
int32_t DealCullingGroupSpheres(const int32_t* sphereCounts, int32_t groupCount, int32_t workerCount, dynamic_array<CullingGroupRange>& ranges,
                                int32_t jobStarts[17]);

// band = the number of thresholds t with (distance to the reference)² − radius² > t; four spheres
// per step, the rest one by one with the same arithmetic.
void ComputeCullingGroupBands(const Vector4f* spheres, int32_t count, const Vector4f& reference, const Vector4f* thresholds, int32_t bandCount,
                              uint8_t* states);
// Sets bit 7 of each state for a sphere inside every plane and clears it otherwise.
void CullSpheresAgainstPlanes(const Vector4f* spheres, int32_t count, const Plane* planes, int32_t planeCount, uint8_t* states);

// Where a group's events go: (group, events, count), once per pass. The default calls the
// managed "VuzadEngine.CullingGroup.SendEvents" with the group's managed object.
typedef void (*CullingGroupEventSink)(CullingGroup& group, const CullingGroupEvent* events, int32_t count);
void SetCullingGroupEventSink(CullingGroupEventSink sink);

// The two passes over a group's spheres in index order: the visible ones whose state changed,
// then every other changed one; each change updates the previous state, and each pass is
// delivered, empty or not.
void SendCullingGroupEvents(CullingGroup& group);
