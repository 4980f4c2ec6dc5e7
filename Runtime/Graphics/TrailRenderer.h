#pragma once
// The renderer component that draws a ribbon behind its moving object: whenever the transform
// moves far enough it records the world position with the time manager's time, points older
// than its lifetime drop off, and each camera pass builds one strip from the current position
// through the recorded points with the shared LineParameters styling. Points and parameters are
// copy-on-write blocks that the frame's geometry jobs hold references on; strips are built and
// drawn as the line renderer's are.
#include <cstdint>
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/SharedPointArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class SafeBinaryRead;
struct LightCullingCamera;

struct TrailPoint
{
    Vector3f position; // world space
    float time;        // the time manager's time when recorded
    uint8_t emitting;  // the trail's emitting flag when recorded
};

// The colours of the oldest stored form (version 1 or lower): five along the trail.
struct DeprecatedTrailColors
{
    static constexpr const char* kSerializedTypeName = "DeprecatedColors";
    ColorRGBA32 colors[5] = {};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int32_t i = 0; i < 5; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};

// The shared ring of recorded points; the array's size is the ring's capacity.
typedef SharedPointArray<TrailPoint> TrailPoints;

class TrailRenderer : public Renderer
{
    VZ_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit TrailRenderer(MemLabelId label);
    ~TrailRenderer() override;

    void CheckConsistency() override;
    // Lifetime 5 s, minimum vertex distance 0.1, default parameters, no points.
    void Reset() override;
    uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) override;
    // The body of AddAsRenderNode for one node: args.nodeIndex, or kDropNode without vertices.
    uint32_t FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args);
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;

    // Appends a point, growing the ring by one slot when it is full.
    void AddPoint(const Vector3f& position, float time);
    // AddPoint unless the newest point is no farther than the minimum vertex distance.
    void AddPointIfFar(const Vector3f& position, float time);
    // Drops expired points from the oldest; the oldest stays until the one after it expired too.
    // Mode 1 (a pass) destroys the game object of an autodestructing trail that ran out after
    // having had a live point.
    void RemoveExpiredPoints(int32_t mode, float now);
    // Points and vertices of one build: none without recorded points.
    void GetCounts(int32_t& points, size_t& vertices) const;

    int32_t GetPointCount() const { return m_PointCount; }
    // The k-th live point from the oldest.
    const TrailPoint& GetPoint(int32_t k) const;
    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct; }
    bool GetEmitting() const { return m_Emitting; }
    void SetEmitting(bool emitting) { m_Emitting = emitting; }
    bool HadLivePoints() const { return m_HadLivePoints; }

    const LineParameters& GetParameters() const { return *m_Parameters; }
    // The parameters after unsharing, for a writer.
    LineParameters& GetWritableParameters();

    uint64_t GetVertexCount() const { return m_Geometry.vertexCount; }
    uint32_t GetVertexByteOffset() const { return m_Geometry.vertexByteOffset; }

    // Per camera or shadow-casting light, with its visible trails and its culling camera.
    static void ScheduleGeometryJobs(BaseRenderer* const* renderers, int32_t count, const LightCullingCamera& context);
    // The strip's points: the current position first, then the recorded points from newest to
    // oldest, with width factor 1 where emitting, else 0; the last point slides toward the one
    // before it as the oldest point ages out.
    static void FillPoints(const TrailPoints& ring, int32_t oldestIndex, int32_t pointCount, const Vector3f& current, bool emitting, float now,
                           float lifetime, Vector3f* positions, float* widthFactors);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

private:
    friend struct TrailRendererJobs;
    // Data of version 1 or older: start and end widths, five colours.
    void ReadOldWidthsAndColors(SafeBinaryRead& transfer);

    bool m_BoundsDirty = true;
    bool m_HadLivePoints = false;
    TrailPoints* m_Points;
    int32_t m_NewestIndex = 0;
    int32_t m_OldestIndex = 0;
    int32_t m_PointCount = 0;
    Vector3f m_PointBoundsMin;
    Vector3f m_PointBoundsMax;
    LineParameters* m_Parameters;
    float m_Time = 5.0f;
    float m_MinVertexDistance = 0.1f;
    bool m_Autodestruct = false;
    bool m_Emitting = true;
    GeometryJobNodeData m_Geometry{};
};
