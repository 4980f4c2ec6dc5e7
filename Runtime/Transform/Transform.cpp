/*
 * Keeps a tree of transforms in two forms that must agree: the object links (m_Father and
 * m_Children) and a shared TransformHierarchy block, where a transform has one slot holding its
 * local pose, parent slot and change masks. Getters and setters first wait for jobs on the block
 * through GetTransformAccess, then work on the slot; the notifying setters also mark the change
 * and queue the block for the change dispatch. The block chains its slots depth first, so a
 * subtree is one run from its own slot to that of its last descendant, and SetParent,
 * SetSiblingIndex and DetachForDestroy move or free whole runs. While there is no block, the pose
 * lives in the m_Local fields. Loading repairs those fields and the links, and AwakeFromLoad
 * builds the block from them.
 */
#include "Runtime/Transform/Transform.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/SceneManagerInterface.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/ScratchArray.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformPose.h"

VZ_DEFINE_OBJECT_CLASS(Transform)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Transform)

MessageIdentifier kBeforeTransformParentChanged("OnBeforeTransformParentChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kTransformParentChanged("OnTransformParentChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kTransformChildrenChanged("OnTransformChildrenChanged", MessageIdentifier::kSendToScripts);

namespace
{
// Passed with __LINE__ to ScratchArray, which hands both to the allocator when the array does not
// fit on the stack.
const char* const kUnit = "Runtime/Transform/Transform";
// Stays -1 until InitializeClass registers the system; CleanupClass needs the number to unregister
// it.
int32_t s_HasChangedSystem = -1;
// Nesting of path lookups (main thread only).
int32_t s_PathLookupDepth = 0;
// Edits of links made past the blocks (main thread only).
uint32_t s_LinkEditCount = 0;

// The three pose kinds together: the has-changed system registers for them, and re-parenting and
// loading mark them as changed.
constexpr uint32_t kTRSKinds = TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation | TransformChangeDispatch::kScale;

// One level of the depth-first walk in CreateHierarchyForTree. An explicit stack of these replaces
// recursion, so a very deep tree does not use up the call stack.
struct WalkEntry
{
    Transform* transform;
    int32_t slot;
    // Index of the next child to visit, which lets the walk resume at this level after a child's
    // subtree is finished.
    size_t nextChild;
};

// Accepts null so that SetParent can pass the old and the new parent unchecked; one of them is
// null when a root is attached or a child becomes a root.
void SendToGameObject(Transform* transform, const MessageIdentifier& message)
{
    if (transform == nullptr)
        return;
    if (GameObject* gameObject = transform->GetGameObject())
    {
        MessageData none;
        gameObject->SendMessage(message, none);
    }
}

// Does nothing for a null parent or one without a block, since the event is addressed by block and
// slot.
void DispatchChildrenChanged(Transform* parent)
{
    if (parent == nullptr || !parent->HasHierarchy())
        return;
    const TransformAccess access = parent->GetTransformAccessNoSync();
    GetTransformHierarchyChangeDispatch().DispatchSelfAndParents(
        *access.hierarchy, int32_t(access.index), TransformHierarchyChangeDispatch::kChildrenChanged);
}

// Gives an empty string instead of null, so the result can go straight to a %s of an error text.
const char* GameObjectNameOf(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
    return gameObject != nullptr ? gameObject->GetName() : "";
}

bool IsNonFinite(float value)
{
    return !std::isfinite(value);
}

// A loaded pose made sound: a float that is infinite or NaN becomes 0, a rotation of almost no
// length the identity and one of another length than 1 is made of unit length. Whether any
// value changed.
bool MakePoseSound(Vector3f& position, Quaternionf& rotation, Vector3f& scale)
{
    bool changed = false;
    float* values[] = {&rotation.x, &rotation.y, &rotation.z, &rotation.w, &position.x, &position.y, &position.z, &scale.x, &scale.y, &scale.z};
    for (float* value : values)
        if (IsNonFinite(*value))
        {
            *value = 0.0f;
            changed = true;
        }
    // Measured after the loop above, so no NaN reaches it: a rotation of four NaNs has become four
    // zeros, has length 0 and turns into the identity.
    const float length = Magnitude(rotation);
    if (length < 0.00001f)
    {
        rotation = kQuaternionIdentity;
        changed = true;
    }
    else if (!(std::fabs(length - 1.0f) < 0.00001f))
    {
        // Dividing by the length keeps the direction: (0, 0, 0, 2) has length 2 and becomes (0, 0,
        // 0, 1).
        rotation = Quaternionf(rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length);
        changed = true;
    }
    return changed;
}

// World-space setters: convert into the parent's space, store, and mark when the value changed.
bool WritePositionFromWorld(const TransformAccess& a, const Vector3f& position)
{
    // Marks the slot but does not queue the block. The caller decides on that from the result,
    // which is how SetPosition and SetPositionWithoutNotification share this code.
    const int32_t slot = int32_t(a.index);
    if (!WriteLocalPosition(*a.hierarchy, slot, WorldToLocalPosition(*a.hierarchy, slot, position)))
        return false;
    MarkPositionChanged(*a.hierarchy, slot);
    return true;
}

// The rotation counterpart of WritePositionFromWorld, with the same contract: true means stored
// and marked, and queuing is left to the caller.
bool WriteRotationFromWorld(const TransformAccess& a, const Quaternionf& rotation)
{
    const int32_t slot = int32_t(a.index);
    if (!WriteLocalRotation(*a.hierarchy, slot, WorldToLocalRotation(*a.hierarchy, slot, rotation)))
        return false;
    MarkRotationChanged(*a.hierarchy, slot);
    return true;
}
}

// ------------------------------------------------------------------------------------------
// Construction and class callbacks

Transform::Transform(MemLabelId label)
    : Vuzad::Component(label)
    , m_LocalRotation(kQuaternionIdentity)
    , m_LocalPosition(kVector3Zero)
    , m_LocalScale(kVector3One)
    , m_Children(label)
    , m_Father(nullptr)
    , m_SceneRootNode(this)
    , m_Scene(nullptr)
{
}

Transform::~Transform() = default;

void Transform::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Transform>(row, false);
    registration.initializeClass = &Transform::InitializeClass;
    registration.cleanupClass = &Transform::CleanupClass;
    RegisterClassType(registration);
}

// Must run before the first block is built: CreateHierarchyForTree puts the has-changed system set
// here into the masks of new slots.
void Transform::InitializeClass()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    s_HasChangedSystem = dispatch.RegisterSystemForTypes("gHasChangedDeprecatedSystem", GetClassTypeStatic(), kTRSKinds);
    dispatch.SetHasChangedSystem(s_HasChangedSystem);
    MessageHandler& handler = GetMessageHandler();
    // These two callbacks keep a slot's interest masks in step with the components of its game
    // object after the block has been built.
    handler.RegisterMessageCallback(GetClassTypeStatic(), kDidAddComponent, &Transform::OnComponentAdded, &Vuzad::Component::GetClassTypeStatic());
    handler.RegisterMessageCallback(
        GetClassTypeStatic(), kDidRemoveComponent, &Transform::OnComponentRemoved, &Vuzad::Component::GetClassTypeStatic());
}

// Undoes the registration of the has-changed system and sets the dispatch back to -1, the value
// for no such system.
void Transform::CleanupClass()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dispatch.UnregisterSystem(s_HasChangedSystem);
    dispatch.SetHasChangedSystem(-1);
}

// ------------------------------------------------------------------------------------------
// Storage

TransformAccess Transform::GetTransformAccess()
{
    // A job may still be working on the block, so its fence is completed before the caller reads
    // or writes a slot. The returned pair of block and slot goes stale once the transform is moved
    // to another block, as ReallocateHierarchy or SetParent may do, so take it again after such a
    // call. Its hierarchy is null while no block exists.
    if (m_TransformData.hierarchy != nullptr && !m_TransformData.hierarchy->fence.IsEmpty())
        CompleteJobFence(m_TransformData.hierarchy->fence, 0);
    return m_TransformData;
}

// The second half of a notifying setter: the Mark functions record what changed in the slots, and
// this hands the block to the dispatch. Setters that skip this call leave their marks in the block
// without queuing it.
void Transform::QueueTransformChanges()
{
    GetTransformChangeDispatch().QueueTransformAccess(m_TransformData);
}

// Makes room for extraSlots more transforms in this tree's block, which must exist. The block may
// be replaced, so block pointers and slots read before the call must be read again.
void Transform::EnsureHierarchyCapacity(uint32_t extraSlots)
{
    const TransformAccess access = GetTransformAccess();
    // Slot 0 is the root, so its count is the size of the tree. With 10 transforms, 7 more to come
    // and a capacity of 16, need is 17 and the new block gets 34 slots; the doubling keeps a
    // series of attachments from reallocating one by one.
    const uint32_t need = access.hierarchy->deepChildCount[0] + extraSlots;
    if (access.hierarchy->capacity < need)
        ReallocateHierarchy(need * 2);
}

// Moves the whole tree into a block of another capacity, which must be large enough for it. Poses
// and links stay the same; what changes is where the slots live, hence the kAccessChanged event.
void Transform::ReallocateHierarchy(uint32_t capacity)
{
    TransformHierarchy* old = GetTransformAccess().hierarchy;
    if (old->capacity == capacity)
        return;
    TransformHierarchy* hierarchy = TransformHierarchy::Create(capacity, old->transformPointers[0]->GetMemoryLabel());
    CopySubtreeToNewBlock(*old, 0, *hierarchy);
    // Has to come before Destroy: until the transforms are rebound they still point into the old
    // block.
    hierarchy->RebindSubtree(0);
    TransformHierarchy::Destroy(old);
    GetTransformChangeDispatch().QueueHierarchy(*hierarchy);
    GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(*hierarchy, 0, TransformHierarchyChangeDispatch::kAccessChanged);
}

// Builds one block for the whole tree this transform belongs to, whichever member it is called on.
// Transforms that had a slot bring its pose and masks along; the others start from their m_Local
// fields. Old blocks are freed once nobody points into them.
void Transform::CreateHierarchyForTree()
{
    // A transform its parent does not list (loaded data whose links a repair changed after its
    // first block was built) is listed again, as the consistency check lists it, so that the walk
    // from the root below reaches this transform.
    for (Transform* t = this; t->m_Father != nullptr; t = t->m_Father)
        if (t->m_Father->FindChildSlot(*t) == t->m_Father->GetChildrenCount())
        {
            t->m_Father->m_Children.push_back(t);
            NoteLinkEdit();
        }
    Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    // The blocks the tree's transforms had before: each is given up below, once.
    dynamic_array<TransformHierarchy*> previousBlocks(kMemTempAlloc);
    // Several transforms usually share an old block, so it is entered once; a second entry would
    // have it destroyed twice below.
    const auto notePreviousBlock = [&previousBlocks](TransformHierarchy* block) {
        if (block != nullptr && std::find(previousBlocks.begin(), previousBlocks.end(), block) == previousBlocks.end())
            previousBlocks.push_back(block);
    };
    notePreviousBlock(root->m_TransformData.hierarchy);

    // CountTransformsInSubtree counts listings, so a transform listed twice makes the block larger
    // than needed but not too small for the walk.
    const uint32_t count = uint32_t(root->CountTransformsInSubtree());
    TransformHierarchy* hierarchy = TransformHierarchy::Create(count, root->GetMemoryLabel());

    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    TransformHierarchyChangeDispatch& hierarchyChanges = GetTransformHierarchyChangeDispatch();
    int32_t nextSlot = 0;
    // The walk holds one entry a level, and the tree has no more levels than transforms.
    ScratchArray<WalkEntry, 64 * sizeof(WalkEntry)> stack(count, kUnit, __LINE__);
    size_t depth = 0;
    // Gives a transform the next free slot, fills it and pushes it on the walk's stack. Since
    // slots are handed out in visiting order, a parent's slot is lower than those of its
    // descendants.
    auto fill = [&](Transform* transform, int32_t parentSlot) {
        // Copied first because m_TransformData is overwritten just below, and the old slot is
        // still needed as the source of the pose and masks.
        const TransformAccess previous = transform->m_TransformData;
        const int32_t slot = nextSlot++;
        transform->m_TransformData = TransformAccess{hierarchy, uint32_t(slot)};
        hierarchy->parentIndices[slot] = parentSlot;
        hierarchy->transformPointers[slot] = transform;
        if (previous.hierarchy != nullptr)
        {
            notePreviousBlock(previous.hierarchy);
            const TransformHierarchy& source = *previous.hierarchy;
            hierarchy->localTRS[slot] = source.localTRS[previous.index];
            hierarchy->transformType[slot] = source.transformType[previous.index];
            hierarchy->systemChanged[slot] = source.systemChanged[previous.index];
            hierarchy->systemInterested[slot] = source.systemInterested[previous.index];
            hierarchy->hierarchySystemInterested[slot] = source.hierarchySystemInterested[previous.index];
        }
        else
        {
            // Writes through m_TransformData, so it works here because that already points at the
            // new slot.
            transform->ApplyCachedTRS();
            // A new slot starts as changed for the has-changed system and of interest to it; the
            // two RecalculateInterest calls then work out the interests for this slot.
            hierarchy->systemChanged[slot] = changes.GetHasChangedSystem();
            hierarchy->systemInterested[slot] = changes.GetHasChangedSystem();
            hierarchy->hierarchySystemInterested[slot] = 0;
            changes.RecalculateInterest(*hierarchy, slot);
            hierarchyChanges.RecalculateInterest(*hierarchy, slot);
        }
        // The block's own masks are the union of its slots' masks, so they must take in what was
        // copied from an old block as well as what was just set.
        hierarchy->changedSystems |= hierarchy->systemChanged[slot];
        hierarchy->combinedSystemInterest |= hierarchy->systemInterested[slot];
        stack[depth++] = WalkEntry{transform, slot, 0};
    };

    // Depth-first pre-order: each transform is followed by its whole subtree.
    fill(root, -1);
    while (depth != 0)
    {
        // The reference stays valid while fill pushes the child's entry, because the scratch array
        // has its full size from the start and does not move.
        WalkEntry& top = stack[depth - 1];
        const TransformChildren& children = top.transform->m_Children;
        if (top.nextChild < children.size())
        {
            Transform* child = children[top.nextChild++];
            // A transform already placed (listed twice, or by two parents, in data whose links
            // are being repaired) keeps its first place: every transform has one slot.
            if (child != nullptr && child->m_TransformData.hierarchy != hierarchy)
                fill(child, top.slot);
            continue;
        }
        // With its children done, a transform's subtree fills the slots from its own up to
        // nextSlot - 1. For a root with children A and C, and B below A, the order is root 0, A 1,
        // B 2, C 3; A finishes when nextSlot is 3 and gets 3 - 1 = 2, and the root gets 4.
        hierarchy->deepChildCount[top.slot] = uint32_t(nextSlot - top.slot);
        --depth;
    }
    hierarchy->AllocateFirstSlots(nextSlot - 1);

    changes.QueueHierarchy(*hierarchy);
    // A transform still in one of the old blocks is no longer in this tree (its links changed
    // since that block was built): it keeps its values and gets a block of its own tree once the
    // old blocks are gone, so that no transform is left pointing into a freed block.
    dynamic_array<Transform*> leftOut(kMemTempAlloc);
    // The old blocks' chains are still intact here, so following nextIndices up to -1 visits the
    // slots in use.
    for (TransformHierarchy* block : previousBlocks)
        for (int32_t slot = 0; slot != -1; slot = block->nextIndices[slot])
        {
            Transform* transform = block->transformPointers[slot];
            // Skips transforms that fill has moved to the new block; a transform counts as left
            // out only while it still points at exactly this slot.
            if (transform == nullptr || transform->m_TransformData.hierarchy != block || transform->m_TransformData.index != uint32_t(slot))
                continue;
            hierarchyChanges.DispatchSelf(*block, slot, TransformHierarchyChangeDispatch::kStorageReleased);
            // Saves the pose into the m_Local fields before the slot is given up. The later build
            // finds no previous block and takes the pose from there.
            transform->SyncCachedTRS();
            transform->m_TransformData = TransformAccess();
            leftOut.push_back(transform);
        }
    for (TransformHierarchy* block : previousBlocks)
        TransformHierarchy::Destroy(block);
    // Sent after the new block is complete and the old ones are gone, so that listeners fetch
    // their accesses from the final state.
    hierarchyChanges.DispatchSelfAndAllChildren(*hierarchy, 0, TransformHierarchyChangeDispatch::kAccessChanged);
    // Left-out transforms may belong to the same tree: building for the first gives the others
    // their slots too, and the test keeps them from building again.
    for (Transform* transform : leftOut)
        if (!transform->HasHierarchy())
            transform->CreateHierarchyForTree();
}

// Compare two readings for being different, not for order, as the counter wraps. SetParent,
// SetSiblingIndex and DetachForDestroy change links together with the block and do not count here.
uint32_t Transform::GetLinkEditCount()
{
    return s_LinkEditCount;
}

void Transform::NoteLinkEdit()
{
    ++s_LinkEditCount;
}

// The edit is counted when the list is handed out, because the caller can change it through the
// reference at will. A caller that just reads counts as an edit too.
Transform::TransformChildren& Transform::GetChildrenInternal()
{
    NoteLinkEdit();
    return m_Children;
}

// Changes this one link. Neither parent's child list nor the block follows, so the caller has to
// bring those in line.
void Transform::SetParentInternal(Transform* parent)
{
    NoteLinkEdit();
    m_Father = parent;
}

// Checks this transform against its parent and direct children, not the whole tree; to verify a
// tree, ask each of its transforms.
bool Transform::HierarchyMatchesLinks() const
{
    const TransformHierarchy* hierarchy = m_TransformData.hierarchy;
    const int32_t slot = int32_t(m_TransformData.index);
    // The range test comes before transformPointers is indexed, so a slot number beyond the block
    // gives false instead of a read outside it.
    if (hierarchy == nullptr || slot < 0 || uint32_t(slot) >= hierarchy->capacity || hierarchy->transformPointers[slot] != this)
        return false;
    if (m_Father == nullptr)
    {
        if (slot != 0 || hierarchy->parentIndices[slot] != -1)
            return false;
    }
    else if (m_Father->m_TransformData.hierarchy != hierarchy || hierarchy->parentIndices[slot] != int32_t(m_Father->m_TransformData.index))
    {
        return false;
    }
    // Starts at 1 for the transform itself: with two children whose subtrees hold 3 and 1
    // transforms, its slot must say 5.
    uint32_t count = 1;
    for (const Transform* child : m_Children)
    {
        if (child == nullptr || child->m_Father != this || child->m_TransformData.hierarchy != hierarchy)
            return false;
        count += hierarchy->deepChildCount[child->m_TransformData.index];
    }
    return hierarchy->deepChildCount[slot] == count;
}

// Frees the block of the whole tree without saving poses; ReleaseHierarchy saves them first. The
// transform must have a block, and its pointer is kept in a local because the loop clears
// m_TransformData of this transform as well.
void Transform::DestroyHierarchyOfTree()
{
    TransformHierarchy* hierarchy = m_TransformData.hierarchy;
    // Only the transforms that still point into the block let go of it.
    for (int32_t slot = 0; slot != -1; slot = hierarchy->nextIndices[slot])
        if (Transform* transform = hierarchy->transformPointers[slot]; transform != nullptr && transform->m_TransformData.hierarchy == hierarchy)
            transform->m_TransformData = TransformAccess();
    TransformHierarchy::Destroy(hierarchy);
}

// Takes the whole tree back to having no block, whichever member it is called on. The order
// matters: listeners are told while the slots still exist, then the poses are saved into the
// m_Local fields, then the block goes. A later CreateHierarchyForTree starts from the saved poses.
void Transform::ReleaseHierarchy()
{
    if (!HasHierarchy())
        return;
    TransformHierarchy* hierarchy = GetTransformAccess().hierarchy;
    GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(*hierarchy, 0, TransformHierarchyChangeDispatch::kStorageReleased);
    for (int32_t slot = 0; slot != -1; slot = hierarchy->nextIndices[slot])
        hierarchy->transformPointers[slot]->SyncCachedTRS();
    DestroyHierarchyOfTree();
}

// Copies the m_Local fields into the slot, without marking a change; AwakeFromLoad does that
// itself. Requires a block.
void Transform::ApplyCachedTRS()
{
    m_TransformData.hierarchy->SetLocalTRS(int32_t(m_TransformData.index), m_LocalPosition, m_LocalRotation, m_LocalScale);
}

// The reverse of ApplyCachedTRS. While a block exists the setters write to the slot alone, so the
// m_Local fields are out of date until this runs.
void Transform::SyncCachedTRS()
{
    const TransformTRS& trs = m_TransformData.hierarchy->localTRS[m_TransformData.index];
    m_LocalPosition = trs.GetPosition();
    m_LocalRotation = trs.rotation;
    m_LocalScale = trs.GetScale();
}

// Sets the stored pose and, if there is a block, the slot too, so that the two agree. Nothing is
// marked or queued.
void Transform::SetCachedTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    m_LocalScale = scale;
    if (HasHierarchy())
    {
        // Called for its wait alone: a job may still be using the slots that ApplyCachedTRS writes
        // to.
        GetTransformAccess();
        ApplyCachedTRS();
    }
}

// Following the last child down to a leaf gives the end of this subtree's run in the chain. With
// root, A, B below A, and C, the end for A is B's slot and for the root it is C's; a leaf gives
// its own slot. It relies on m_Children having the same order as the chain.
int32_t Transform::GetLastDescendantSlot() const
{
    const Transform* last = this;
    while (!last->m_Children.empty())
        last = last->m_Children.back();
    return int32_t(last->m_TransformData.index);
}

uint32_t Transform::GetHierarchyTransformCount()
{
    return GetTransformAccess().hierarchy->deepChildCount[0];
}

// ------------------------------------------------------------------------------------------
// Getters and conversions

Vector3f Transform::GetLocalPosition()
{
    const TransformAccess a = GetTransformAccess();
    return a.hierarchy->localTRS[a.index].GetPosition();
}

Quaternionf Transform::GetLocalRotation()
{
    const TransformAccess a = GetTransformAccess();
    return a.hierarchy->localTRS[a.index].rotation;
}

Vector3f Transform::GetLocalScale()
{
    const TransformAccess a = GetTransformAccess();
    return a.hierarchy->localTRS[a.index].GetScale();
}

// World values are not stored in the transform: this and the getters below have them calculated
// from the block on each call, so keep the result if you need it repeatedly.
Vector3f Transform::GetPosition()
{
    const TransformAccess a = GetTransformAccess();
    return CalculateGlobalPosition(*a.hierarchy, int32_t(a.index));
}

Quaternionf Transform::GetRotation()
{
    const TransformAccess a = GetTransformAccess();
    return CalculateGlobalRotation(*a.hierarchy, int32_t(a.index));
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    const TransformAccess a = GetTransformAccess();
    CalculateGlobalPositionAndRotation(*a.hierarchy, int32_t(a.index), position, rotation);
}

// Three numbers cannot express the shear that a rotated child gets under a non-uniformly scaled
// parent. Where that matters, use the matrix of GetWorldScale, as SetParent does.
Vector3f Transform::GetWorldScaleLossy()
{
    const TransformAccess a = GetTransformAccess();
    return CalculateLossyScale(*a.hierarchy, int32_t(a.index));
}

Matrix3x3f Transform::GetWorldScale()
{
    const TransformAccess a = GetTransformAccess();
    return CalculateGlobalScale(*a.hierarchy, int32_t(a.index));
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    const TransformAccess a = GetTransformAccess();
    return CalculateLocalToWorldMatrix(*a.hierarchy, int32_t(a.index));
}

void Transform::GetLocalToWorldMatrix(Matrix4x4f& out)
{
    out = GetLocalToWorldMatrix();
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    const TransformAccess a = GetTransformAccess();
    return CalculateWorldToLocalMatrix(*a.hierarchy, int32_t(a.index));
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale()
{
    const TransformAccess a = GetTransformAccess();
    return CalculateLocalToWorldMatrixNoScale(*a.hierarchy, int32_t(a.index));
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale()
{
    const TransformAccess a = GetTransformAccess();
    return CalculateWorldToLocalMatrixNoScale(*a.hierarchy, int32_t(a.index));
}

uint8_t Transform::GetTransformType()
{
    const TransformAccess a = GetTransformAccess();
    return a.hierarchy->CombinedTransformType(int32_t(a.index));
}

Vector3f Transform::TransformPoint(const Vector3f& point)
{
    const TransformAccess a = GetTransformAccess();
    return TransformPointInHierarchy(*a.hierarchy, int32_t(a.index), point);
}

Vector3f Transform::TransformDirection(const Vector3f& direction)
{
    const TransformAccess a = GetTransformAccess();
    return TransformDirectionInHierarchy(*a.hierarchy, int32_t(a.index), direction);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point)
{
    const TransformAccess a = GetTransformAccess();
    return InverseTransformPointInHierarchy(*a.hierarchy, int32_t(a.index), point);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    const TransformAccess a = GetTransformAccess();
    return InverseTransformDirectionInHierarchy(*a.hierarchy, int32_t(a.index), direction);
}

// ------------------------------------------------------------------------------------------
// Setters

void Transform::SetLocalPosition(const Vector3f& position)
{
    const TransformAccess a = GetTransformAccess();
    // Writing a value that changes nothing ends here, so that no system is woken for it.
    // SetLocalRotation and SetLocalScale follow the same pattern of write, mark and queue.
    if (!WriteLocalPosition(*a.hierarchy, int32_t(a.index), position))
        return;
    MarkPositionChanged(*a.hierarchy, int32_t(a.index));
    QueueTransformChanges();
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    const TransformAccess a = GetTransformAccess();
    if (!WriteLocalRotation(*a.hierarchy, int32_t(a.index), rotation))
        return;
    MarkRotationChanged(*a.hierarchy, int32_t(a.index));
    QueueTransformChanges();
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    const TransformAccess a = GetTransformAccess();
    if (!WriteLocalScale(*a.hierarchy, int32_t(a.index), scale))
        return;
    MarkScaleChanged(*a.hierarchy, int32_t(a.index));
    QueueTransformChanges();
}

void Transform::SetPosition(const Vector3f& position)
{
    if (WritePositionFromWorld(GetTransformAccess(), position))
        QueueTransformChanges();
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    if (WriteRotationFromWorld(GetTransformAccess(), rotation))
        QueueTransformChanges();
}

// Stores and marks the change like SetPosition but does not queue the block, and ignores whether
// anything changed.
void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    WritePositionFromWorld(GetTransformAccess(), position);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    WriteRotationFromWorld(GetTransformAccess(), rotation);
}

// Stores both parts with a single mark and a single queuing, where SetPosition followed by
// SetRotation could do each twice. Both local values are worked out before either is written.
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    const TransformAccess a = GetTransformAccess();
    const int32_t slot = int32_t(a.index);
    const Vector3f localPosition = WorldToLocalPosition(*a.hierarchy, slot, position);
    const Quaternionf localRotation = WorldToLocalRotation(*a.hierarchy, slot, rotation);
    const bool positionChanged = WriteLocalPosition(*a.hierarchy, slot, localPosition);
    const bool rotationChanged = WriteLocalRotation(*a.hierarchy, slot, localRotation);
    if (!positionChanged && !rotationChanged)
        return;
    MarkPositionAndRotationChanged(*a.hierarchy, slot, positionChanged, rotationChanged);
    QueueTransformChanges();
}

// Marks the change for interested systems except those in the excludedSystems mask, and leaves the
// queuing to the caller.
void Transform::SetLocalPositionExcludingSystems(const Vector3f& position, uint64_t excludedSystems)
{
    const TransformAccess a = GetTransformAccess();
    if (WriteLocalPosition(*a.hierarchy, int32_t(a.index), position))
        MarkPositionChanged(*a.hierarchy, int32_t(a.index), 0, excludedSystems);
}

// This setter and its rotation and scale counterparts pass extraSystems on to the mark as
// additional systems. They do not queue the block either.
void Transform::SetLocalPositionWithKinds(const Vector3f& position, uint64_t extraSystems)
{
    const TransformAccess a = GetTransformAccess();
    if (WriteLocalPosition(*a.hierarchy, int32_t(a.index), position))
        MarkPositionChanged(*a.hierarchy, int32_t(a.index), extraSystems);
}

void Transform::SetLocalRotationWithKinds(const Quaternionf& rotation, uint64_t extraSystems)
{
    const TransformAccess a = GetTransformAccess();
    if (WriteLocalRotation(*a.hierarchy, int32_t(a.index), rotation))
        MarkRotationChanged(*a.hierarchy, int32_t(a.index), extraSystems);
}

void Transform::SetLocalScaleWithKinds(const Vector3f& scale, uint64_t extraSystems)
{
    const TransformAccess a = GetTransformAccess();
    if (WriteLocalScale(*a.hierarchy, int32_t(a.index), scale))
        MarkScaleChanged(*a.hierarchy, int32_t(a.index), extraSystems);
}

// ------------------------------------------------------------------------------------------
// Re-parenting

bool Transform::SetParent(Transform* newParent, bool worldPositionStays)
{
    // Waits for the jobs on both trees up front; the code below reaches into both blocks through
    // m_TransformData directly.
    GetTransformAccess();
    if (newParent != nullptr)
        newParent->GetTransformAccess();
    if (newParent == m_Father)
        return true;

    GameObject* gameObject = m_GameObject;
    GameObject* newParentObject = newParent != nullptr ? newParent->m_GameObject : nullptr;
    GameObject* oldParentObject = m_Father != nullptr ? m_Father->m_GameObject : nullptr;
    if (gameObject != nullptr && gameObject->IsBeingDestroyed())
    {
        VZ_REPORT(kModeError, "Cannot set the parent of the GameObject '%s' while it is being destroyed.", gameObject->GetName());
        return false;
    }
    if (newParentObject != nullptr && newParentObject->IsBeingDestroyed())
    {
        VZ_REPORT(kModeError,
                  "Cannot set the parent of the GameObject '%s' while its new parent '%s' is being destroyed",
                  GameObjectNameOf(this),
                  newParentObject->GetName());
        return false;
    }
    // Refused while either parent is switching its active state, since moving a child then would
    // change the children that the switch is about.
    if ((oldParentObject != nullptr && oldParentObject->IsActivating()) || (newParentObject != nullptr && newParentObject->IsActivating()))
    {
        VZ_REPORT(kModeError,
                  "Cannot set the parent of the GameObject '%s' while activating or deactivating the parent GameObject '%s'.",
                  GameObjectNameOf(this),
                  GameObjectNameOf(m_Father != nullptr ? m_Father : newParent));
        return false;
    }
    // Attaching to a descendant would close a loop. IsChildOf also says true for the transform
    // itself, so making it its own parent is refused here as well, without a message.
    if (newParent != nullptr && newParent->IsChildOf(*this))
        return false;

    MessageData none;
    // Sent while the old links are still in place, so receivers in the whole subtree still see the
    // old parent.
    SendMessageRecursive(kBeforeTransformParentChanged, none);

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    Vector3f rectWorldPosition = kVector3Zero;
    Vector2f rectSize(0.0f, 0.0f);
    // Captured before a link changes, as afterwards the same getters would calculate against the
    // new parent. The scale is taken as a matrix to keep any shear.
    if (worldPositionStays)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldScale = GetWorldScale();
        CaptureWorldRect(rectWorldPosition, rectSize);
    }
    // Read now because GetRootScene goes through the root, which may be a different transform once
    // the links have changed.
    VuzadScene* oldScene = GetRootScene();

    Transform* oldParent = m_Father;
    if (oldParent != nullptr)
        oldParent->m_Children.erase(oldParent->m_Children.begin() + oldParent->FindChildSlot(*this));

    // The child list has been changed but the block has not: slot, run and count still describe
    // the subtree's old place, and the branches below depend on that.
    TransformHierarchy* oldBlock = m_TransformData.hierarchy;
    const int32_t first = int32_t(m_TransformData.index);
    const int32_t last = GetLastDescendantSlot();
    const uint32_t count = oldBlock->deepChildCount[first];

    int32_t insertAfter = -1;
    if (newParent != nullptr)
    {
        // Room is needed when the subtree comes from another block; within one block it keeps its
        // slots. The call may replace the new parent's block, which is why that block is looked up
        // again in the branches below.
        if (oldParent == nullptr || oldParent->m_TransformData.hierarchy != newParent->m_TransformData.hierarchy)
            newParent->EnsureHierarchyCapacity(count);
        // Must be read before this transform joins the list. Afterwards the last descendant would
        // lie in the moved subtree itself, and its run would be inserted behind its own end.
        insertAfter = newParent->GetLastDescendantSlot();
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;

    uint32_t hierarchyKinds = TransformHierarchyChangeDispatch::kParentChanged | TransformHierarchyChangeDispatch::kAccessChanged;
    const int32_t delta = int32_t(count);
    // newParent cannot be null here: with both parents null the method has already returned, as
    // the parent would be unchanged.
    if (oldParent == nullptr)
    {
        // A root joins another tree: its whole block is copied into the new parent's.
        TransformHierarchy& block = *newParent->m_TransformData.hierarchy;
        int32_t copiedFirst, copiedLast;
        CopySubtreeToFreeSlots(*oldBlock, 0, block, copiedFirst, copiedLast);
        block.InsertRangeAfter(insertAfter, copiedFirst, copiedLast);
        block.AdjustDeepChildCount(int32_t(newParent->m_TransformData.index), delta);
        block.RebindSubtree(copiedFirst);
        // The last step, after RebindSubtree, so that the moved transforms no longer point into
        // the block being freed.
        TransformHierarchy::Destroy(oldBlock);
    }
    else if (newParent != nullptr && newParent->m_TransformData.hierarchy == oldBlock)
    {
        // Within one block nothing is copied; the run is cut out of the chain and put in
        // elsewhere. If a subtree of 3 moves from A to its sibling B, A's count falls by 3, B's
        // rises by 3, and the root's ends as it was.
        oldBlock->UnlinkRange(first, last);
        oldBlock->AdjustDeepChildCount(int32_t(oldParent->m_TransformData.index), -delta);
        oldBlock->InsertRangeAfter(insertAfter, first, last);
        oldBlock->AdjustDeepChildCount(int32_t(newParent->m_TransformData.index), delta);
        oldBlock->RebindSubtree(first);
        // Block and slots are still the same, so accesses that others hold remain valid and
        // kAccessChanged is left out.
        hierarchyKinds = TransformHierarchyChangeDispatch::kParentChanged;
    }
    else if (newParent != nullptr)
    {
        TransformHierarchy& block = *newParent->m_TransformData.hierarchy;
        int32_t copiedFirst, copiedLast;
        // Copied while the source slots are still in place; after UnlinkRange and ReleaseRange
        // they may be reused by the old tree.
        CopySubtreeToFreeSlots(*oldBlock, first, block, copiedFirst, copiedLast);
        oldBlock->UnlinkRange(first, last);
        oldBlock->AdjustDeepChildCount(int32_t(oldParent->m_TransformData.index), -delta);
        oldBlock->ReleaseRange(first, last);
        block.InsertRangeAfter(insertAfter, copiedFirst, copiedLast);
        block.AdjustDeepChildCount(int32_t(newParent->m_TransformData.index), delta);
        block.RebindSubtree(copiedFirst);
    }
    else
    {
        // The subtree becomes a tree of its own, in a block of exactly its size.
        TransformHierarchy* block = TransformHierarchy::Create(count, GetMemoryLabel());
        // The same order as for a move between trees: copy first, then cut the run out of the old
        // block and free its slots.
        CopySubtreeToNewBlock(*oldBlock, first, *block);
        oldBlock->UnlinkRange(first, last);
        oldBlock->ReleaseRange(first, last);
        oldBlock->AdjustDeepChildCount(int32_t(oldParent->m_TransformData.index), -delta);
        block->RebindSubtree(0);
    }

    // Looked up again, since the subtree may now be in another block and slot.
    TransformHierarchy& hierarchy = *m_TransformData.hierarchy;
    const int32_t slot = int32_t(m_TransformData.index);
    // The whole subtree is marked, as a new parent can change the world pose of the descendants as
    // well as that of this transform.
    const uint64_t moved = GetTransformChangeDispatch().GetSystemsInterestedIn(kTRSKinds | TransformChangeDispatch::kParent);
    hierarchy.MarkSubtreeChanged(slot, moved, moved);
    QueueTransformChanges();

    if (worldPositionStays)
    {
        // Rewrites the local pose so that the world pose captured above comes out again under the
        // new parent, then restores the rectangle from its captured values.
        SetWorldPositionRotationScale(hierarchy, slot, worldPosition, worldRotation, worldScale);
        RestoreWorldRect(rectWorldPosition, rectSize, true);
    }

    QueueTransformChanges();
    // Links, block and pose are final by now, so listeners that look at the tree see the finished
    // move.
    GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(hierarchy, slot, hierarchyKinds);
    DispatchChildrenChanged(oldParent);
    DispatchChildrenChanged(newParent);

    if (gameObject != nullptr)
        gameObject->RefreshActivation();

    // Scripts hear of the move after the dispatches and the activation refresh: first the moved
    // subtree, then the old parent, then the new one.
    SendMessageRecursive(kTransformParentChanged, none);
    SendToGameObject(oldParent, kTransformChildrenChanged);
    SendToGameObject(newParent, kTransformChildrenChanged);

    SceneManagerInterface& scenes = GetSceneManagerInterface();
    // A child that became a root joins the root list of the scene it was in; persistent objects
    // are left out of scene lists.
    if (oldParent != nullptr && newParent == nullptr && oldScene != nullptr && !IsPersistent())
        scenes.AddRootTransform(*oldScene, *this);
    // A former root now has a parent and must leave the root list, or GetRootScene would go on
    // answering from its own m_Scene.
    if (oldParent == nullptr)
        scenes.RemoveRootTransform(*this);
    // Asked after the root lists are updated, because GetRootScene uses list membership to decide
    // whose m_Scene counts.
    VuzadScene* newScene = GetRootScene();
    if (newScene != oldScene && gameObject != nullptr)
        scenes.OnGameObjectChangedScene(*gameObject, newScene, oldScene);
    return true;
}

// ------------------------------------------------------------------------------------------
// Children, siblings, lookups

Transform* Transform::GetChild(int32_t index) const
{
    if (index < 0 || index >= GetChildrenCount())
        return nullptr;
    return m_Children[size_t(index)];
}

// A child that is not listed gives the number of children, one past the last index. Callers
// compare with GetChildrenCount() to test for that.
int32_t Transform::FindChildSlot(const Transform& child) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i] == &child)
            return int32_t(i);
    return int32_t(m_Children.size());
}

void Transform::SetSiblingIndex(int32_t index, bool notify)
{
    // Waits for jobs, then moves the transform among its siblings in both the child list and the
    // slot chain. Roots are ignored, since they have no parent list.
    GetTransformAccess();
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    TransformChildren& siblings = parent->m_Children;
    const int32_t count = int32_t(siblings.size());
    const bool inRange = index >= 0 && index < count;
    if (inRange && siblings[size_t(index)] == this)
        return;
    // An index out of range means the last place: among 4 siblings, -1 and 9 both become 3.
    const int32_t target = inRange ? index : count - 1;
    // Taking the transform out first makes target its final index. Moving A to 2 in A, B, C, D
    // leaves B, C, D and then gives B, C, A, D.
    siblings.erase(siblings.begin() + parent->FindChildSlot(*this));
    siblings.insert(siblings.begin() + target, this);

    TransformHierarchy& hierarchy = *m_TransformData.hierarchy;
    const int32_t first = int32_t(m_TransformData.index);
    const int32_t last = GetLastDescendantSlot();
    // The run goes behind the parent's own slot when it comes first, otherwise behind the end of
    // the preceding sibling's subtree. This reads the list as already rearranged. No descendant
    // count changes, because the parent stays the same.
    const int32_t after = target == 0 ? int32_t(parent->m_TransformData.index) : siblings[size_t(target - 1)]->GetLastDescendantSlot();
    hierarchy.UnlinkRange(first, last);
    hierarchy.InsertRangeAfter(after, first, last);

    // Without notify the new order is in place, but nothing is marked, queued or sent.
    if (!notify)
        return;
    DispatchChildrenChanged(parent);
    const uint64_t systems = GetTransformChangeDispatch().GetSystemsInterestedIn(TransformChangeDispatch::kSiblingOrder);
    hierarchy.MarkSubtreeChanged(first, systems, systems);
    QueueTransformChanges();
    SendToGameObject(parent, kTransformChildrenChanged);
}

// A root has no list to be found in and gives 0.
int32_t Transform::GetSiblingIndex() const
{
    return m_Father != nullptr ? m_Father->FindChildSlot(*this) : 0;
}

// The walk starts at the transform itself, so a transform counts as a child of itself. SetParent
// relies on this.
bool Transform::IsChildOf(const Transform& other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == &other)
            return true;
    return false;
}

// With a block the root is the transform in slot 0, found without a walk; otherwise the parent
// links are followed.
Transform& Transform::GetRoot()
{
    if (m_TransformData.hierarchy != nullptr)
        return *m_TransformData.hierarchy->transformPointers[0];
    Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    return *root;
}

// A transform in a scene's root list answers with its own m_Scene; the others take that of their
// root.
VuzadScene* Transform::GetRootScene()
{
    if (m_SceneRootNode.IsInList())
        return m_Scene;
    return GetRoot().m_Scene;
}

int32_t Transform::GetDepth() const
{
    int32_t depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

// Depth first, starting with the transform itself, so of several matches the first in tree order
// wins, not the one nearest to the top.
Transform* Transform::FindDescendantByName(const char* name)
{
    if (strcmp(GetName(), name) == 0)
        return this;
    for (Transform* child : m_Children)
        if (Transform* found = child->FindDescendantByName(name))
            return found;
    return nullptr;
}

// Counts listings rather than distinct transforms: a root that lists the same leaf twice gives 3.
// Null entries are skipped, as loaded data may hold them. The list of pending transforms stands in
// for recursion.
int32_t Transform::CountTransformsInSubtree() const
{
    // The transforms still to count are kept only below this one, so that a leaf needs no room.
    int32_t count = 1;
    dynamic_array<const Transform*> pending(kMemTempAlloc);
    for (const Transform* child : m_Children)
        if (child != nullptr)
            pending.push_back(child);
    while (!pending.empty())
    {
        const Transform* transform = pending.back();
        pending.pop_back();
        ++count;
        for (const Transform* child : transform->m_Children)
            if (child != nullptr)
                pending.push_back(child);
    }
    return count;
}

// The root itself is left out: for R with A below it and B below A, the path of B relative to R is
// "A/B". With a null root the walk goes to the top and gives "R/A/B"; a transform relative to
// itself gives an empty path.
core::string Transform::CalculateTransformPath(const Transform& transform, const Transform* root)
{
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    for (const Transform* t = &transform; t != nullptr && t != root; t = t->m_Father)
        chain.push_back(t);
    core::string path;
    path.reserve(512);
    // The chain runs from the transform upwards, so it is read backwards. The test takes place
    // before the decrement, which ends the unsigned index correctly at 0 and also copes with an
    // empty chain.
    for (size_t i = chain.size(); i-- > 0;)
    {
        path += chain[i]->GetName();
        if (i != 0)
            path += "/";
    }
    return path;
}

void Transform::SendMessageRecursive(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
    // The size is read again on each pass, because a receiver may add or remove children while the
    // message is going round.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SendMessageRecursive(message, data);
}

// Nested steps of a lookup come back through here, so the counter sees the depth of the whole
// search. At kMaxPathDepth the answer is null, as if nothing had been found.
Transform* Transform::FindRelativeTransformWithPath(const char* path, bool activeOnly)
{
    if (s_PathLookupDepth >= kMaxPathDepth)
        return nullptr;
    ++s_PathLookupDepth;
    Transform* found = FindRelativeTransformWithPathImpl(path, activeOnly);
    --s_PathLookupDepth;
    return found;
}

Transform* Transform::FindRelativeTransformWithPathImpl(const char* path, bool activeOnly)
{
    // An empty path means this transform. It is also where a trailing slash ends: "A/" finds A and
    // then looks up "" from there.
    if (*path == '\0')
        return this;
    if (strcmp(path, "..") == 0)
        return m_Father;
    // Continues from the parent: "../B" looks for B among this transform's siblings, itself
    // included. From a root there is nowhere to go, hence null.
    if (strncmp(path, "../", 3) == 0)
        return m_Father != nullptr ? m_Father->FindRelativeTransformWithPath(path + 3, false) : nullptr;

    if (*path == '/')
    {
        const char* rest = path + 1;
        if (*rest == '\0')
            return nullptr;
        // A path with a leading slash starts anew from the roots among the active game objects,
        // whatever transform it was asked of.
        for (List<GameObject>* list : {GetActiveTaggedGameObjects(), GetActiveUntaggedGameObjects()})
        {
            if (list == nullptr)
                continue;
            for (ListNode<GameObject>* node = list->first(); node != nullptr; node = list->next(node))
            {
                GameObject& gameObject = *node->GetOwner();
                Transform* transform = gameObject.QueryTransform();
                const size_t length = strlen(gameObject.GetName());
                // The name must be the whole first segment.
                if (transform == nullptr || transform->m_Father != nullptr || strncmp(gameObject.GetName(), rest, length) != 0 ||
                    (rest[length] != '\0' && rest[length] != '/'))
                    continue;
                // Example: for "/Car/Wheel" rest is "Car/Wheel". An object "Ca" matches two
                // characters but is followed by 'r', so it is passed over; "Car" is followed by
                // '/', which is skipped, and "Wheel" remains.
                const char* remainder = rest + length;
                if (*remainder == '/')
                    ++remainder;
                // The active test applies to the segment right below the root; deeper segments are
                // looked up with activeOnly false. If the rest is not found, the search goes on
                // with another root of the same name.
                if (Transform* found = transform->FindRelativeTransformWithPath(remainder, true))
                    return found;
            }
        }
        return nullptr;
    }

    const char* separator = strchr(path, '/');
    const size_t length = separator != nullptr ? size_t(separator - path) : strlen(path);
    for (Transform* child : m_Children)
    {
        if (activeOnly && (child->m_GameObject == nullptr || !child->m_GameObject->IsActive()))
            continue;
        const char* name = child->GetName();
        // The segment in the path is not terminated, so its length is compared too. Otherwise a
        // child "Wheel2" would match the segment "Wheel".
        if (strlen(name) != length || strncmp(name, path, length) != 0)
            continue;
        if (separator == nullptr)
            return child;
        // A child whose name fits but which lacks the rest of the path does not end the search; a
        // later sibling with the same name is tried as well.
        if (Transform* found = child->FindRelativeTransformWithPath(separator + 1, false))
            return found;
    }
    return nullptr;
}

void Transform::LookAt(const Vector3f& worldPosition, const Vector3f& worldUp)
{
    const Vector3f direction = worldPosition - GetPosition();
    Quaternionf rotation = kQuaternionIdentity;
    // Fails when direction and worldUp do not determine a rotation. The fallback then turns the Z
    // axis onto the direction and disregards worldUp.
    if (!LookRotationToQuaternion(direction, worldUp, rotation))
    {
        const float length = Magnitude(direction);
        // A target at the transform's own position gives no direction, so the rotation stays as it
        // is. Written as a negation so that a NaN length returns here too, and the division below
        // has a usable length.
        if (!(length > 0.00001f))
            return;
        Matrix3x3f turn;
        FromToRotation(kVector3AxisZ, direction / length, turn);
        MatrixToQuaternion(turn, rotation);
    }
    SetRotation(rotation);
}

// ------------------------------------------------------------------------------------------
// Life cycle

void Transform::AddToSceneRootsOfNewObjects()
{
    SceneManagerInterface& scenes = GetSceneManagerInterface();
    VuzadScene* scene = scenes.GetSceneForNewObjects();
    // Children belong to the scene of their root, so a transform with a parent is not entered.
    if (m_Father != nullptr || scene == nullptr || IsPersistent())
        return;
    scenes.AddRootTransform(*scene, *this);
    if (m_GameObject != nullptr)
        scenes.OnGameObjectChangedScene(*m_GameObject, scene, nullptr);
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The first transform of a tree to get here builds the block for the whole tree; the others
    // then find their slots ready.
    if (!HasHierarchy())
        CreateHierarchyForTree();
    const TransformAccess a = GetTransformAccess();
    // In this mode the m_Local fields hold the values that count, so they are written over the
    // slot, even one that already existed. Other modes leave the slot alone.
    if (mode == kAwakeFromLoadDefault)
    {
        ApplyCachedTRS();
        // Marks the whole subtree, as its world poses follow from this one. The two masks differ
        // in kDirectChange, which is in the first alone.
        a.hierarchy->MarkSubtreeChanged(int32_t(a.index),
                                        a.hierarchy->GetCachedSystems(kTRSKinds | TransformChangeDispatch::kDirectChange),
                                        a.hierarchy->GetCachedSystems(kTRSKinds));
        QueueTransformChanges();
    }
    if (!m_SceneRootNode.IsInList())
        AddToSceneRootsOfNewObjects();
}

void Transform::BreakParentCycle()
{
    // The parent chain is walked two steps at a time beside a walker of one step: the fast one
    // comes back to this transform before the two meet when the loop goes through it. A loop
    // above it that leaves it out is broken by the check of a transform on that loop.
    const Transform* slow = m_Father;
    const Transform* fast = m_Father;
    while (fast != nullptr && fast != this)
    {
        fast = fast->m_Father;
        if (fast == nullptr || fast == this)
            break;
        fast = fast->m_Father;
        slow = slow->m_Father;
        // Example: from A the parents go to B, then C, then back to B. Both walkers start at B;
        // after one round fast is at B and slow at C, after the second both are at B. That loop
        // leaves A out, so A keeps its parent.
        if (fast == slow && fast != this)
            return;
    }
    if (fast != this)
        return;
    // The loaded data made this transform its own ancestor: it becomes a root, and the parent
    // lets go of it, so that no walk of the hierarchy goes round for ever.
    ErrorStringObject("CheckConsistency: Transform is its own ancestor; its parent link was removed", GetInstanceID());
    Transform* father = m_Father;
    m_Father = nullptr;
    NoteLinkEdit();
    TransformChildren& siblings = father->m_Children;
    // Goes backwards so that an erase does not shift the entries still to be looked at; this
    // removes the transform even if it is listed several times.
    for (size_t i = siblings.size(); i-- > 0;)
        if (siblings[i] == this)
            siblings.erase(siblings.begin() + i);
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    RepairLoadedPose();
    RepairLoadedLinks();
}

// Works on copies and stores them back only if something was corrected. SetCachedTRS then also
// updates the slot if a block already exists.
void Transform::RepairLoadedPose()
{
    // While a load checks its data, the stored values are those its blocks were filled from.
    Vector3f position = m_LocalPosition;
    Quaternionf rotation = m_LocalRotation;
    Vector3f scale = m_LocalScale;
    if (MakePoseSound(position, rotation, scale))
        SetCachedTRS(position, rotation, scale);
}

void Transform::RepairLoadedLinks()
{
    // Cycles go first: a transform cut loose here has no parent and is not added to the former
    // parent's list again below.
    BreakParentCycle();
    if (m_Father != nullptr && m_Father->FindChildSlot(*this) == m_Father->GetChildrenCount())
    {
        m_Father->m_Children.push_back(this);
        NoteLinkEdit();
    }

    const size_t childCount = m_Children.size();
    // The index moves on only past an entry that is kept; after an erase the next child already
    // sits at i.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // The child's own parent link decides. It stays as it is, and the entry in this list is
        // dropped.
        if (child->m_Father != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        bool removed = false;
        // The first listing keeps its place and later ones go: A, B, A becomes A, B. One message
        // is reported for the child, however many entries were removed.
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
            {
                ++j;
            }
        }
        if (removed)
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                              child->GetInstanceID());
        ++i;
    }
    // Repairs of this list only remove entries, so a different size is enough to tell that an edit
    // took place.
    if (m_Children.size() != childCount)
        NoteLinkEdit();
}

// Resets the stored fields. An existing block keeps its pose until ApplyCachedTRS runs, as in
// AwakeFromLoad's default mode.
void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = kQuaternionIdentity;
    m_LocalPosition = kVector3Zero;
    m_LocalScale = kVector3One;
}

void Transform::DetachForDestroy()
{
    // Takes the transform and its subtree out of the tree for good: no poses are saved, and the
    // descendants lose their slots along with it. The wait comes first, since a job may still be
    // using the block.
    GetTransformAccess();
    TransformHierarchyChangeDispatch& hierarchyChanges = GetTransformHierarchyChangeDispatch();
    // Listeners are told while the slots are still valid, before links or chain are touched.
    if (HasHierarchy())
        hierarchyChanges.DispatchSelfAndAllChildren(
            *m_TransformData.hierarchy, int32_t(m_TransformData.index), TransformHierarchyChangeDispatch::kDestroyed);

    Transform* parent = m_Father;
    // For a root the subtree is the whole tree, so the block itself is freed instead of a run of
    // slots.
    if (parent == nullptr)
    {
        if (HasHierarchy())
            DestroyHierarchyOfTree();
        return;
    }

    parent->m_Children.erase(parent->m_Children.begin() + parent->FindChildSlot(*this));
    m_Father = nullptr;
    if (HasHierarchy())
    {
        TransformHierarchy& hierarchy = *m_TransformData.hierarchy;
        const int32_t first = int32_t(m_TransformData.index);
        // First, last and count have to be read before the loop, which clears m_TransformData
        // throughout the subtree.
        const int32_t last = GetLastDescendantSlot();
        const uint32_t count = hierarchy.deepChildCount[first];
        int32_t slot = first;
        // Follows the chain for exactly count slots, which is the subtree's run. It must happen
        // before UnlinkRange and ReleaseRange, which take the run out of the chain.
        for (uint32_t k = 0; k < count; ++k, slot = hierarchy.nextIndices[slot])
        {
            hierarchy.transformPointers[slot]->m_TransformData = TransformAccess();
            hierarchy.transformPointers[slot] = nullptr;
        }
        hierarchy.UnlinkRange(first, last);
        hierarchy.ReleaseRange(first, last);
        hierarchy.AdjustDeepChildCount(int32_t(parent->m_TransformData.index), -int32_t(count));
    }
    DispatchChildrenChanged(parent);
    SendToGameObject(parent, kTransformChildrenChanged);
}

void Transform::Teardown()
{
    Super::Teardown();
    // Roots are the transforms that may be in a scene's root list; children leave the tree through
    // DetachForDestroy.
    if (m_Father == nullptr)
        GetSceneManagerInterface().RemoveRootTransform(*this);
    // After DetachForDestroy the block is usually gone already. If there still is one, it is
    // released for the whole tree from slot 0, which matches what DestroyHierarchyOfTree frees.
    if (!HasHierarchy())
        return;
    TransformHierarchy& hierarchy = *GetTransformAccess().hierarchy;
    GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(hierarchy, 0, TransformHierarchyChangeDispatch::kDestroyed);
    DestroyHierarchyOfTree();
}

// ------------------------------------------------------------------------------------------
// Interests from the game object's components

void Transform::RecalculateInterests()
{
    // Works out the slot's masks anew, where the two callbacks below adjust them by one component
    // type. Requires a block.
    const TransformAccess a = GetTransformAccess();
    GetTransformChangeDispatch().RecalculateInterest(*a.hierarchy, int32_t(a.index));
    GetTransformHierarchyChangeDispatch().RecalculateInterest(*a.hierarchy, int32_t(a.index));
}

void Transform::OnComponentAdded(Object* receiver, int32_t, MessageData& data)
{
    Transform& transform = *static_cast<Transform*>(receiver);
    Object* component = data.GetData<Object*>();
    // Without a block there is no mask to update; CreateHierarchyForTree works out the interests
    // when it first fills the slot.
    if (!transform.HasHierarchy() || component == nullptr)
        return;
    const TransformAccess a = transform.GetTransformAccess();
    GetTransformChangeDispatch().AddInterestForComponentType(*a.hierarchy, int32_t(a.index), *component->GetClassType());
    GetTransformHierarchyChangeDispatch().AddInterestForComponentType(*a.hierarchy, int32_t(a.index), *component->GetClassType());
}

// Mirrors OnComponentAdded, with the same early exits, and withdraws the component type's interest
// from both dispatches.
void Transform::OnComponentRemoved(Object* receiver, int32_t, MessageData& data)
{
    Transform& transform = *static_cast<Transform*>(receiver);
    Object* component = data.GetData<Object*>();
    if (!transform.HasHierarchy() || component == nullptr)
        return;
    const TransformAccess a = transform.GetTransformAccess();
    GetTransformChangeDispatch().RemoveInterestForComponentType(*a.hierarchy, int32_t(a.index), *component->GetClassType());
    GetTransformHierarchyChangeDispatch().RemoveInterestForComponentType(*a.hierarchy, int32_t(a.index), *component->GetClassType());
}
