#pragma once
// What halos and lens flares share in drawing: one dynamic geometry job filling the reserved
// transient space, and drawing with identity matrices for geometry built in view space.
#include <cstdint>
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxBuffer;
class GfxDevice;

// Frees a job's data block, allocated under kMemTempJobAlloc, once the job is done.
void FreeLightSpriteJobBlock(void* block);

// Schedules a job of count elements over block (freed by freeBlock once done) writing the vertices
// at vertexStart of the vertex buffer and, with an index buffer, the indices at indexStart of it.
// Returns the job's fence for the draws.
GeometryJobFence ScheduleLightSpriteJob(GfxDevice& device, GeometryJobElementFunc elementFunc, GeometryJobFunc freeBlock, void* block, uint32_t count,
                                        GfxBuffer* vertexBuffer, uint64_t vertexStart, GfxBuffer* indexBuffer, uint64_t indexStart);

// While alive, the world matrix is identity and, unless both eyes are rendered (the geometry is
// then in world space), so is the view matrix; both are put back afterwards.
class ViewSpaceDrawScope
{
public:
    ViewSpaceDrawScope(GfxDevice& device, bool stereo);
    ~ViewSpaceDrawScope();
    ViewSpaceDrawScope(const ViewSpaceDrawScope&) = delete;
    ViewSpaceDrawScope& operator=(const ViewSpaceDrawScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_SavedView;
    Matrix4x4f m_SavedWorld;
    bool m_Stereo;
};
