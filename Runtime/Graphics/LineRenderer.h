#pragma once
// The renderer component that draws a polyline through its points with the styling of a shared
// LineParameters block; every brush stroke of the app is one. Points and parameters are
// copy-on-write blocks that the frame's geometry jobs hold references on. Each camera pass builds
// the strips of its visible line renderers on jobs into one frame geometry buffer, and their
// render nodes draw the ranges those jobs wrote.
#include <cstdint>
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/SharedPointArray.h"
#include "Runtime/Math/Vector3.h"

struct LightCullingCamera;
struct RenderNodeQueuePrepareThreadContext;

// The shared point list of a line renderer.
typedef SharedPointArray<Vector3f> LinePositions;

class LineRenderer : public Renderer
{
    VZ_DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr uint64_t kMaxBytes = 100ull * 1024 * 1024;

    explicit LineRenderer(MemLabelId label);
    ~LineRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // World space, open, the points (0, 0, 0) and (0, 0, 1), default parameters.
    void Reset() override;
    uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) override;
    // The body of AddAsRenderNode for one node: args.nodeIndex, or kDropNode without vertices.
    uint32_t FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args);

    // A negative count logs an error and empties the list; new points are (0, 0, 0).
    void SetPositionsCount(int32_t count);
    int32_t GetPositionsCount() const { return int32_t(m_Positions->points.size()); }
    // An index outside the points logs an error and stores nothing.
    void SetPosition(int32_t index, const Vector3f& point);
    const Vector3f* GetPositions() const { return m_Positions->points.data(); }
    void SetUseWorldSpace(bool worldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }

    const LineParameters& GetParameters() const { return *m_Parameters; }
    // The parameters after unsharing, for a writer.
    LineParameters& GetWritableParameters();

    // Points and vertices of one build: none for fewer than two points.
    void GetCounts(int32_t& points, size_t& vertices) const;
    uint64_t GetVertexCount() const { return m_Geometry.vertexCount; }
    uint32_t GetVertexByteOffset() const { return m_Geometry.vertexByteOffset; }
    int32_t GetGeometryJobIndex() const { return m_Geometry.geometryJobIndex; }

    // Per camera or shadow-casting light, with its visible line renderers and its culling camera.
    static void ScheduleGeometryJobs(BaseRenderer* const* renderers, int32_t count, const LightCullingCamera& context);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

private:
    friend struct LineRendererJobs;

    bool m_UseWorldSpace = true;
    bool m_Loop = false;
    LineParameters* m_Parameters;
    LinePositions* m_Positions;
    GeometryJobNodeData m_Geometry{};
};

// The build and output matrices of a line: view space (with the orthographic near shift) facing
// the view, else the transform's plane pushed out past the bounds; a local-space line's build
// matrix also takes its points from local space.
void CalculateLineMatrices(const LightCullingCamera& context, int32_t alignment, const Matrix4x4f& localToWorld, const AABB& worldAABB,
                           bool worldSpace, Matrix4x4f& buildMatrix, Matrix4x4f& outputMatrix);
