#pragma once
// Projectors: a material projected onto the render nodes that a projector's frustum touches. A
// projector registered with the render manager (keyed by the render queue it draws at) appends
// one node of kind 2 to a camera's node queue after the ordinary nodes; the forward loop draws
// that node between the objects of its queue. The projector here is the least the render path
// needs: its frustum settings, material, ignored layers and world-to-local matrix, set by the
// code that owns it. Main thread, except the draw, which runs in the render jobs.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/InstanceID.h"

class Material;
class PageBumpAllocator;
class RenderNodeQueue;
class ShaderPassContext;
struct RenderNode;

class Projector
{
public:
    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees) { m_FieldOfView = degrees; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    // Bit i set: nodes of layer i are not projected on.
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers; }
    void SetIgnoreLayers(uint32_t mask) { m_IgnoreLayers = mask; }
    InstanceID GetMaterial() const { return m_Material; }
    void SetMaterial(InstanceID material) { m_Material = material; }
    const Matrix4x4f& GetWorldToLocal() const { return m_WorldToLocal; }
    void SetWorldToLocal(const Matrix4x4f& matrix) { m_WorldToLocal = matrix; }

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    uint32_t m_IgnoreLayers = 0;
    InstanceID m_Material = kInstanceIDNone;
    Matrix4x4f m_WorldToLocal = kMatrix4x4Identity;
};

// What a projector node draws with.
struct ProjectorFrustum
{
    Matrix4x4f projection; // bias × projection × flip × world-to-local
    Matrix4x4f distance;
    Matrix4x4f clip;
    Material* material = nullptr;
    Matrix4x4f projectionFlip; // projection × flip (the frustum's planes, with world-to-local)
};

// The projector's projection: orthographic over ±size·aspect, ±size, or perspective of its field
// of view.
Matrix4x4f CalculateProjectorProjection(const Projector& projector);
void CalculateProjectorMatrices(const Projector& projector, Material* material, ProjectorFrustum& out);

// Appends at writeIndex the node of the projector when its frustum touches any node of the queue
// that is not on an ignored layer; the number of nodes appended (0 or 1). The node's data comes
// from the allocator.
int32_t AddProjectorNode(uint32_t key, int32_t writeIndex, const Projector& projector, RenderNodeQueue& queue, PageBumpAllocator& allocator);
// Appends the node of every projector the render manager holds, in key order, behind the queue's
// prepared nodes; they become the queue's extra nodes.
void AddProjectorNodes(RenderNodeQueue& queue, PageBumpAllocator& allocator);

// Node kind of a projector node (the word before its layer); its layer holds the projector's key.
constexpr uint32_t kRenderNodeKindProjector = 2;
// Draws the projector node at index: each collected node with each applying pass of the material,
// under the projector's matrices set in the context.
void DrawProjectorNode(const RenderNode* nodes, uint32_t index, ShaderPassContext& context);
// Draws every projector node of [first, end) of the queue's extra section whose queue is not above
// maxQueue (and not below minQueue); returns the index of the first not drawn.
int32_t DrawProjectorNodesUpTo(const RenderNodeQueue& queue, int32_t first, int32_t minQueue, int32_t maxQueue, ShaderPassContext& context);
