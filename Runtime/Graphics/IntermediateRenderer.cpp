/*
 * Fills renderers that have no component behind them, turns them into render nodes and keeps one
 * list of them per camera. Initialize stores matrix, bounds, material and flags; AddAsRenderNode
 * later writes that state into a queue node. The manager maps a camera to a list it owns, created
 * on demand and destroyed by RemoveCamera or with the manager. The single process-wide manager is
 * created and destroyed by the registration at the end, and takes its index from an allocator that
 * has to outlive it.
 */
#include "Runtime/Graphics/IntermediateRenderer.h"

#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Utilities/IDGenerator.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The allocator of manager indices lives one entry earlier than the manager, so it exists for the
// manager's whole life.
RuntimeStatic<IDGenerator> s_ManagerIndices(kMemRenderer, 16, nullptr, nullptr, true, -1);
// Null before the start-up entry has run and again after the clean-up.
IntermediateRendererManager* s_Manager = nullptr;
constexpr const char* kManagerUnit = "Runtime/Graphics/IntermediateRendererManager";

constexpr float kScaleTolerance = 1e-5f;
// Bits 6-12: shadow casting, receive shadows, motion vectors and visible.
constexpr uint32_t kInitializedFlagBits = 0x1FC0;

// One NaN or infinity in the local box would spread through TransformAABB into the world bounds.
bool IsFinite(const AABB& box)
{
    return std::isfinite(box.m_Center.x) && std::isfinite(box.m_Center.y) && std::isfinite(box.m_Center.z) && std::isfinite(box.m_Extent.x) &&
           std::isfinite(box.m_Extent.y) && std::isfinite(box.m_Extent.z);
}
}

// Compares the squared lengths of the three axis columns. Scale (2, 2, 2) gives 4 and 4, a ratio
// of 1 and class 1; (1, 1, 2) gives a ratio of 2 and class 2. The squares lose the sign, so a
// mirrored unit matrix is class 0 as well.
uint32_t ClassifyMatrixScale(const Matrix4x4f& m)
{
    float smallest = 0.0f, largest = 0.0f;
    for (int c = 0; c < 3; ++c)
    {
        const float* column = m.m_Data + 4 * c;
        const float squared = column[0] * column[0] + column[1] * column[1] + column[2] * column[2];
        // Column 0 sets both values, so the zeros they start with never take part in the
        // comparison.
        smallest = c == 0 || squared < smallest ? squared : smallest;
        largest = c == 0 || squared > largest ? squared : largest;
    }
    if (smallest >= 1.0f - kScaleTolerance && largest <= 1.0f + kScaleTolerance)
        return 0;
    // A collapsed axis would mean a division by zero; it falls through to class 2 instead.
    if (smallest != 0.0f && std::sqrt(largest) / std::sqrt(smallest) < 1.0f + kScaleTolerance)
        return 1;
    return 2;
}

IntermediateRenderer::IntermediateRenderer()
    : BaseRenderer(kRendererIntermediate)
{
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localAABB, InstanceID material, int32_t layer, uint32_t shadowCastingMode,
                                      bool receiveShadows)
{
    m_Material = material;
    // The cast turns negative layers into large numbers, so one comparison catches both ends: -1
    // and 32 both become layer 0.
    m_Layer = uint32_t(layer) < 32u ? uint32_t(layer) : 0u;
    RendererData& data = m_RendererData;
    // Clearing first keeps the settings of an earlier Initialize from mixing with the new ones.
    // The motion vector bits are cleared and not set again; flags outside the mask survive.
    data.flags &= ~kInitializedFlagBits;
    data.flags |= (shadowCastingMode & 3u) << kRendererShadowCastingShift;
    data.flags |= receiveShadows ? kRendererReceiveShadows : 0u;
    data.flags |= kRendererVisible;
    data.worldMatrix = matrix;
    data.transformType = ClassifyMatrixScale(matrix);
    // Only the box is tested. With a bad one the renderer keeps its matrix and stays marked
    // visible, but both bounds are zero.
    if (IsFinite(localAABB))
    {
        data.localAABB = localAABB;
        TransformAABB(localAABB, matrix, data.worldAABB);
    }
    else
    {
        data.localAABB = AABB::zero;
        data.worldAABB = AABB::zero;
    }
}

void IntermediateRenderer::FlattenIntermediateNode(RenderNode& node, const RenderNodeAddArgs& args)
{
    FlattenBasicData(*this, args.lodFade, node);
    ShaderPropertySheet* sheet = m_CustomProperties;
    // The shared helper takes an array of sheets; the address of the local pointer serves as an
    // array of one.
    FlattenCustomProps(&sheet, 1, *args.allocator, node);
    node.lodMask = 0;
    node.rendererInstanceID = kInstanceIDNone;
    ClearProbeData(node);
    FlattenMaterials(*this, *args.allocator, node);
    ClearNodeCallbacks(node);
}

// The caller picks the slot through args.nodeIndex; the returned index is that same slot.
uint32_t IntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args)
{
    FlattenIntermediateNode(queue.GetNode(int32_t(args.nodeIndex)), args);
    return args.nodeIndex;
}

// Takes an index at once, so the index allocator has to be usable before any manager is built.
IntermediateRendererManager::IntermediateRendererManager(MemLabelId label)
    : m_Label(label)
    , m_Index(s_ManagerIndices->AllocateIndex())
    , m_Lists(label)
{
}

IntermediateRendererManager::~IntermediateRendererManager()
{
    for (auto& entry : m_Lists)
        VZ_DELETE(entry.second, m_Label);
    // The index is given back only if the allocator exists.
    if (IDGenerator* indices = s_ManagerIndices.GetIfCreated())
        indices->Free(m_Index);
}

// The map stores pointers, so a returned reference stays good while other cameras are added. It
// ends with RemoveCamera or the manager.
IntermediateRendererList& IntermediateRendererManager::GetOrCreate(InstanceID camera)
{
    auto found = m_Lists.find(camera);
    if (found != m_Lists.end())
        return *found->second;
    IntermediateRendererList* list = VZ_NEW(IntermediateRendererList, m_Label)(m_Label);
    m_Lists.insert(std::make_pair(camera, list));
    return *list;
}

IntermediateRendererList* IntermediateRendererManager::Find(InstanceID camera) const
{
    auto found = m_Lists.find(camera);
    return found != m_Lists.end() ? found->second : nullptr;
}

// The list itself stays in the map, ready for the camera's next use; only RemoveCamera takes it
// out.
void IntermediateRendererManager::ClearCamera(InstanceID camera, int32_t first)
{
    if (IntermediateRendererList* list = Find(camera))
        list->Clear(first);
}

void IntermediateRendererManager::ClearAll()
{
    for (auto& entry : m_Lists)
        entry.second->Clear(0);
}

void IntermediateRendererManager::RemoveCamera(InstanceID camera)
{
    auto found = m_Lists.find(camera);
    if (found == m_Lists.end())
        return;
    // Anyone still holding a reference from GetOrCreate for this camera is left with a dangling
    // one.
    VZ_DELETE(found->second, m_Label);
    m_Lists.erase(found);
}

IntermediateRendererManager* GetIntermediateRendererManager()
{
    return s_Manager;
}

void InitializeIntermediateRendererManager()
{
    if (s_Manager != nullptr)
        return;
    // Allocation and construction are separate steps here, so the label has to match the one
    // CleanupIntermediateRendererManager passes to VZ_DELETE.
    void* memory = NewWithLabel(sizeof(IntermediateRendererManager), kMemRenderer, 16, kManagerUnit, __LINE__);
    s_Manager = new (memory) IntermediateRendererManager(kMemRenderer);
}

void CleanupIntermediateRendererManager()
{
    // The manager goes first because its destructor hands its index back; resetting the allocator
    // before that would free an index it no longer counts as taken.
    VZ_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
    if (IDGenerator* indices = s_ManagerIndices.GetIfCreated())
        indices->Reset();
}

namespace
{
StaticInitCleanupRegistration s_ManagerRegistration([](void*) { InitializeIntermediateRendererManager(); },
                                                    [](void*) { CleanupIntermediateRendererManager(); }, 0);
}
