/*
 * Keeps a rectangle and the transform's local x and y in step, in both directions. Forwards, a
 * setter stores its field and UpdateRect derives rectangle and local position from the parent's
 * rectangle, going on to the children when the rectangle changed. Backwards, a move made through
 * the Transform marks the slot for the change system, and the next fold turns the local position
 * into an anchored position. Forward writes leave that mark out, or they would come back as moves.
 * Folding has no effect until InitializeClass has registered the change system.
 */
#include "Runtime/Transform/RectTransform.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectScriptingHooks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

VZ_DEFINE_OBJECT_CLASS(UI::RectTransform)
VZ_IMPLEMENT_OBJECT_SERIALIZE(UI::RectTransform)

MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnRectTransformRemoved("OnRectTransformRemoved", MessageIdentifier::kSendToScripts);

namespace
{
int32_t s_GlobalTChangeSystem = -1;
int32_t s_ParentHierarchyChangeSystem = -1;
// Nesting of RectTransform operations: only the outermost folds transform moves back.
int32_t s_UpdateDepth = 0;
RectTransformSpriteServices* s_SpriteServices = nullptr;

// Callers open the scope before they call UpdateIfTransformChanged, so the outermost operation
// runs at depth 1 and anything nested in it, message receivers included, sees 2 or more and skips
// the fold.
struct DepthScope
{
    DepthScope() { ++s_UpdateDepth; }
    ~DepthScope() { --s_UpdateDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

// The system's bit in the hierarchy's 64-bit masks; handle 5 gives 0x20. An unregistered handle
// gives 0, because shifting by -1 is undefined, and callers can use 0 as "no system".
uint64_t RectTransformSystemMask()
{
    return s_GlobalTChangeSystem < 0 ? 0 : uint64_t(1) << s_GlobalTChangeSystem;
}

// Coinciding anchors add nothing to the size, so these defaults give a 100 by 100 rectangle
// centred on the pivot, which sits at the middle of the parent's rectangle when the anchored
// position is zero.
const Vector2f kDefaultAnchor(0.5f, 0.5f);
const Vector2f kDefaultPivot(0.5f, 0.5f);
const Vector2f kDefaultSizeDelta(100.0f, 100.0f);

Vector2f Add(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}

Vector2f Subtract(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}

Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}

// Within 10 units in the last place, NaN never (it is no number to measure a distance from).
// Values of different sign lie at least 2^31 apart as integers, so they are equal only when
// they compare equal as floats (0 and -0).
bool NearlyEqual(float a, float b)
{
    if (a == b)
        return true;
    if (std::isnan(a) || std::isnan(b))
        return false;
    // Neighbouring floats of one sign have bit patterns that differ by 1, so the integer
    // difference counts the steps between them: 0x3F800000 (1.0) equals 0x3F80000A but not
    // 0x3F80000B. The subtraction is done in 64 bits because patterns of opposite sign can
    // overflow 32.
    int32_t ia, ib;
    memcpy(&ia, &a, sizeof(ia));
    memcpy(&ib, &b, sizeof(ib));
    const int64_t distance = int64_t(ia) - int64_t(ib);
    return distance <= 10 && distance >= -10;
}

bool NearlyEqual(const Vector2f& a, const Vector2f& b)
{
    return NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y);
}

UI::RectTransform* AsRectTransform(Transform* transform)
{
    if (transform == nullptr || !transform->Is<UI::RectTransform>())
        return nullptr;
    return static_cast<UI::RectTransform*>(transform);
}
}

namespace UI
{
// ------------------------------------------------------------------------------------------
// Construction and class callbacks

RectTransform::RectTransform(MemLabelId label)
    : Transform(label)
    , m_Rect(0.0f, 0.0f, 0.0f, 0.0f)
    , m_AnchorMin(kDefaultAnchor)
    , m_AnchorMax(kDefaultAnchor)
    , m_AnchoredPosition(0.0f, 0.0f)
    , m_SizeDelta(kDefaultSizeDelta)
    , m_Pivot(kDefaultPivot)
    , m_AnchorsDrivePosition(false)
    , m_RectDirty(true)
{
}

RectTransform::~RectTransform() = default;

void RectTransform::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<RectTransform>(row, false);
    registration.initializeClass = &RectTransform::InitializeClass;
    registration.cleanupClass = &RectTransform::CleanupClass;
    RegisterClassType(registration);
}

void RectTransform::InitializeClass()
{
    // Data stored before the anchored position had its name.
    RegisterFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
    s_GlobalTChangeSystem = GetTransformChangeDispatch().RegisterSystemForTypes(
        "gRectTransformGlobalTChangeSystem", GetClassTypeStatic(), TransformChangeDispatch::kTranslation);
    s_ParentHierarchyChangeSystem = GetTransformHierarchyChangeDispatch().RegisterSystemForTypes("gRectTransformParentHierarchyChangeSystem",
                                                                                                 GetClassTypeStatic(),
                                                                                                 TransformHierarchyChangeDispatch::kParentChanged,
                                                                                                 &OnParentHierarchyChanged);
    // The fold has to run before the parent changes, because an anchored position is worked out
    // against the rectangle of the parent that is still attached.
    GetMessageHandler().RegisterMessageCallback(GetClassTypeStatic(), kBeforeTransformParentChanged, &OnBeforeTransformParentChanged, nullptr);
    InitializeRectTransformAnimationBinding();
}

void RectTransform::CleanupClass()
{
    CleanupRectTransformAnimationBinding();
    GetTransformHierarchyChangeDispatch().UnregisterSystem(s_ParentHierarchyChangeSystem);
    GetTransformChangeDispatch().UnregisterSystem(s_GlobalTChangeSystem);
}

int32_t RectTransform::GetTransformChangeSystem()
{
    return s_GlobalTChangeSystem;
}

int32_t RectTransform::GetHierarchyChangeSystem()
{
    return s_ParentHierarchyChangeSystem;
}

void RectTransform::OnBeforeTransformParentChanged(Object*, int32_t, MessageData&)
{
    UpdateAllChangedRectTransforms();
}

// The stored anchors and anchored position stay as they are here; UpdateRect applies them to the
// new parent's rectangle and moves the transform to match. The scope keeps receivers of the
// resulting messages from starting a fold.
void RectTransform::OnParentHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    DepthScope depth;
    for (size_t i = 0; i < count; ++i)
        if (RectTransform* rect = AsRectTransform(transforms[i].hierarchy->transformPointers[transforms[i].index]))
            rect->UpdateRect(true);
}

// ------------------------------------------------------------------------------------------
// Derived quantities

Rectf RectTransform::GetParentRect()
{
    RectTransform* parent = AsRectTransform(GetParent());
    if (parent == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // A dirty parent brings its own dirty ancestors up to date through the same call, so the
    // recursion climbs as far as needed. If its rectangle changes, its RectTransform children are
    // updated too, including this one.
    if (parent->m_RectDirty)
        parent->UpdateRect(false);
    return parent->m_Rect;
}

// Maps the normalized anchors into the parent's rectangle. With a parent rectangle at (-200, -100)
// sized 400 by 200, anchors (0.25, 0) and (0.75, 1) give the points (-100, -100) and (100, 100). A
// zero parent rectangle puts both points at the origin.
RectTransform::AnchorPoints RectTransform::CalculateAnchorPoints()
{
    const Rectf parent = GetParentRect();
    const Vector2f origin(parent.x, parent.y);
    const Vector2f size(parent.width, parent.height);
    return AnchorPoints{Add(origin, Scale(size, m_AnchorMin)), Add(origin, Scale(size, m_AnchorMax))};
}

// The size delta is added to the span between the anchors: a span of 200 with a delta of -20 gives
// 180, and with coinciding anchors the delta is the size itself.
Vector2f RectTransform::CalculateSize(const AnchorPoints& anchors) const
{
    return Add(m_SizeDelta, Subtract(anchors.maxPoint, anchors.minPoint));
}

// With anchor points (-100, -100) and (100, 100), pivot (0.5, 0.5) and anchored position (10, 0),
// the result is (10, 0). UpdateAnchoredPositionFromLocal inverts this formula, so the two must
// change together.
Vector2f RectTransform::CalculateAnchoredLocalPosition(const AnchorPoints& anchors) const
{
    return Add(Add(anchors.minPoint, m_AnchoredPosition), Scale(Subtract(anchors.maxPoint, anchors.minPoint), m_Pivot));
}

// ------------------------------------------------------------------------------------------
// Rectangle updates

RectTransform::RecalculateResult RectTransform::RecalculateRect()
{
    DepthScope depth;
    RecalculateResult result{false, false};
    const AnchorPoints anchors = CalculateAnchorPoints();

    const Vector2f implied = CalculateAnchoredLocalPosition(anchors);
    // The comparison is exact, so an unchanged position causes no write and no change notice for
    // other systems. The local z is carried over, since the anchors determine x and y alone.
    const Vector3f local = GetLocalPosition();
    if (local.x != implied.x || local.y != implied.y)
    {
        // The system does not see its own write.
        SetLocalPositionExcludingSystems(Vector3f(implied.x, implied.y, local.z), RectTransformSystemMask());
        QueueTransformChanges();
        result.positionMoved = true;
    }

    const Vector2f size = CalculateSize(anchors);
    // The rectangle is in this transform's own space with the pivot at the origin: size 100 by 100
    // and pivot (0.5, 0.5) give (-50, -50, 100, 100). Moving the transform therefore leaves it
    // unchanged.
    const Rectf rect(-size.x * m_Pivot.x, -size.y * m_Pivot.y, size.x, size.y);
    if (rect.x != m_Rect.x || rect.y != m_Rect.y || rect.width != m_Rect.width || rect.height != m_Rect.height)
    {
        m_Rect = rect;
        result.rectChanged = true;
    }
    // Cleared before UpdateRect visits the children, since each child asks for this rectangle and
    // would otherwise start the update of its parent again.
    m_RectDirty = false;
    return result;
}

void RectTransform::UpdateRect(bool send)
{
    // Children depend on their parent's rectangle and not on its position, so the descent can stop
    // where the rectangle stayed the same, even if this transform moved.
    if (!RecalculateRect().rectChanged)
        return;
    // Children first; a receiver of a child's message may change the children.
    for (int32_t i = 0; i < GetChildrenCount(); ++i)
        if (RectTransform* child = AsRectTransform(GetChild(i)))
            child->UpdateRect(send);
    if (send && m_GameObject != nullptr)
    {
        MessageData none;
        m_GameObject->SendMessage(kOnRectTransformDimensionsChange, none);
    }
}

// ------------------------------------------------------------------------------------------
// Folding transform moves back

void RectTransform::UpdateAnchoredPositionFromLocal(bool send)
{
    Vector3f local = GetLocalPosition();
    const AnchorPoints anchors = CalculateAnchorPoints();
    // While the flag is set the anchors win over the local position: the position is rewritten
    // from them instead of being folded. Clearing the flag limits this to one fold.
    if (m_AnchorsDrivePosition)
    {
        const Vector2f implied = CalculateAnchoredLocalPosition(anchors);
        local = Vector3f(implied.x, implied.y, local.z);
        SetLocalPositionExcludingSystems(local, RectTransformSystemMask());
        m_AnchorsDrivePosition = false;
    }
    // The reference is where the pivot would lie with an anchored position of zero; the distance
    // of the local position from it is the new anchored position. With reference (0, 0), a local
    // position of (10, 5) folds to (10, 5).
    const Vector2f reference = Add(anchors.minPoint, Scale(Subtract(anchors.maxPoint, anchors.minPoint), m_Pivot));
    const Vector2f anchored = Subtract(Vector2f(local.x, local.y), reference);
    // The setter also updates the rectangle and may send messages; the plain store does neither,
    // which suffices because the local position already matches.
    if (send)
        SetAnchoredPosition(anchored);
    else
        m_AnchoredPosition = anchored;
}

void RectTransform::UpdateIfTransformChanged(bool send)
{
    const uint64_t system = RectTransformSystemMask();
    if (s_UpdateDepth > 1 || !HasHierarchy() || system == 0)
        return;
    const TransformAccess access = GetTransformAccess();
    TransformHierarchy& hierarchy = *access.hierarchy;

    // The highest changed ancestor: its whole subtree is folded in one pass.
    int32_t top = int32_t(access.index);
    // The climb ends at the first parent without the mark. If slots 1 and 2 are marked and their
    // ancestor 0 is not, starting at 2 stops at 1. A negative parent slot ends it at the root.
    for (int32_t parent = hierarchy.parentIndices[top]; parent >= 0 && (hierarchy.systemChanged[parent] & system) != 0;
         parent = hierarchy.parentIndices[parent])
        top = parent;

    // Collected first: folding sends messages whose receivers may restructure the block.
    dynamic_array<InstanceID> changed(kMemTempAlloc);
    // The count includes the top slot itself. The list is in depth-first pre-order, so this many
    // steps along nextIndices cover exactly the subtree, whatever the slot numbers are.
    const uint32_t count = hierarchy.deepChildCount[top];
    int32_t slot = top;
    for (uint32_t k = 0; k < count; ++k, slot = hierarchy.nextIndices[slot])
    {
        const bool had = (hierarchy.systemChanged[slot] & system) != 0;
        // The mark is cleared on every slot of the subtree, also where the transform is of another
        // class and is not collected for folding.
        hierarchy.systemChanged[slot] &= ~system;
        Transform* transform = hierarchy.transformPointers[slot];
        if (had && transform->GetClassType() == &GetClassTypeStatic())
            changed.push_back(transform->GetInstanceID());
    }
    // Pre-order puts parents before their children, so a child is folded against a parent that has
    // already been brought up to date. The lookup by ID skips objects that are no longer found.
    for (InstanceID id : changed)
        if (RectTransform* rect = static_cast<RectTransform*>(InstanceIDToObjectNoRead(id, false)))
            rect->UpdateAnchoredPositionFromLocal(send);
    QueueTransformChanges();
}

void RectTransform::UpdateAllChangedRectTransforms()
{
    if (s_GlobalTChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> accesses(kMemTempAlloc);
    GetTransformChangeDispatch().GetAndClearChangedTransforms(s_GlobalTChangeSystem, accesses);
    // Slots are turned into instance IDs before the first fold, because a message receiver may
    // restructure a hierarchy and leave the collected slots pointing elsewhere. Each object is
    // then looked up and checked again.
    dynamic_array<InstanceID> changed(kMemTempAlloc);
    for (const TransformAccess& access : accesses)
        if (RectTransform* rect = AsRectTransform(access.hierarchy->transformPointers[access.index]))
            changed.push_back(rect->GetInstanceID());
    for (InstanceID id : changed)
    {
        RectTransform* rect = static_cast<RectTransform*>(InstanceIDToObjectNoRead(id, false));
        if (rect == nullptr || !rect->HasHierarchy())
            continue;
        rect->UpdateAnchoredPositionFromLocal(true);
        rect->QueueTransformChanges();
    }
}

// Takes local x and y as they are, without subtracting the anchor reference used when folding, and
// leaves rectangle and dirty flag alone.
void RectTransform::SetAnchoredPositionFromLocalPosition()
{
    const Vector3f& local = GetCachedLocalPosition();
    m_AnchoredPosition = Vector2f(local.x, local.y);
}

// ------------------------------------------------------------------------------------------
// Properties

Rectf RectTransform::GetRect()
{
    // Folding comes first because it may itself update the rectangle; the dirty check then handles
    // what remains. In a nested call the fold is skipped, so pending moves are not reflected.
    DepthScope depth;
    UpdateIfTransformChanged(true);
    if (m_RectDirty)
        UpdateRect(false);
    return m_Rect;
}

Vector2f RectTransform::GetAnchoredPosition()
{
    DepthScope depth;
    UpdateIfTransformChanged(true);
    return m_AnchoredPosition;
}

bool RectTransform::SetRectProperty(Vector2f RectTransform::*field, const Vector2f& value)
{
    DepthScope depth;
    // Pending moves must be folded before the new value is stored: UpdateRect rewrites the local
    // position from the anchored position and would discard a move not yet folded. Folding can
    // also change the very field that is compared next.
    UpdateIfTransformChanged(true);
    if (NearlyEqual(this->*field, value))
        return false;
    this->*field = value;
    UpdateRect(true);
    return true;
}

bool RectTransform::SetAnchorMin(const Vector2f& value)
{
    return SetRectProperty(&RectTransform::m_AnchorMin, value);
}

bool RectTransform::SetAnchorMax(const Vector2f& value)
{
    return SetRectProperty(&RectTransform::m_AnchorMax, value);
}

// On an up-to-date rectangle this moves the local position only, so UpdateRect finds no change,
// sends no message and does not visit the children, although the setter returns true.
bool RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    return SetRectProperty(&RectTransform::m_AnchoredPosition, value);
}

bool RectTransform::SetSizeDelta(const Vector2f& value)
{
    return SetRectProperty(&RectTransform::m_SizeDelta, value);
}

// The pivot stays at its anchored place and the rectangle shifts around it: with coinciding
// anchors and width 100, going from 0.5 to 0 changes the rectangle's x from -50 to 0.
bool RectTransform::SetPivot(const Vector2f& value)
{
    return SetRectProperty(&RectTransform::m_Pivot, value);
}

// ------------------------------------------------------------------------------------------
// Re-parenting with the world rectangle kept

void RectTransform::CaptureWorldRect(Vector3f& worldPosition, Vector2f& size)
{
    DepthScope depth;
    // The explicit fold is needed because GetRect opens a second scope and skips its own. The size
    // returned is in local units, without the transform's scale.
    UpdateIfTransformChanged(true);
    const Rectf rect = GetRect();
    size = Vector2f(rect.width, rect.height);
    worldPosition = GetPosition();
}

void RectTransform::RestoreWorldRect(const Vector3f& worldPosition, const Vector2f& size, bool send)
{
    DepthScope depth;
    // Corrects the delta by the amount the size is off under the present parent. For a wanted
    // width of 100, a delta of 100 and an anchor span of 300, the size is 400, so the delta
    // becomes -200 and the width 100 again.
    m_SizeDelta = Add(m_SizeDelta, Subtract(size, CalculateSize(CalculateAnchorPoints())));
    // Moves the transform to where the present anchored position puts it, so that the offset
    // measured next is exactly what must be added to that anchored position.
    RecalculateRect();
    const Vector3f offset = worldPosition - GetPosition();
    // The offset in the parent's space; without a parent that space is the world.
    const Vector3f local = GetParent() != nullptr ? GetParent()->GetWorldToLocalMatrix().MultiplyVector3(offset) : offset;
    m_AnchoredPosition = Add(m_AnchoredPosition, Vector2f(local.x, local.y));
    UpdateRect(send);
}

// ------------------------------------------------------------------------------------------
// Life cycle

void RectTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    DepthScope depth;
    // Moves still pending at activation are folded first; the UpdateRect below would otherwise
    // overwrite them with the position the anchors imply.
    if ((mode & kAwakeFromLoadActivated) != 0)
        UpdateIfTransformChanged(true);
    // 13 is 1 + 4 + 8, so dimension messages go out only for modes with none of these bits set.
    const bool announce = (mode & 13) == 0;
    // A fold that is reached while the update runs, for instance through a message receiver that
    // re-parents, then keeps the loaded anchors in charge of the position.
    m_AnchorsDrivePosition = true;
    UpdateRect(announce);
    m_AnchorsDrivePosition = false;
    if (mode == kAwakeFromLoadActivated || announce)
        SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(int32_t deactivateKind)
{
    Super::Deactivate(deactivateKind);
    if (deactivateKind == 1)
    {
        MessageData none;
        SendMessageRecursive(kOnRectTransformRemoved, none);
    }
    SendReapplyDrivenProperties();
}

// Changes the fields only; the dirty flag postpones the new rectangle and the matching move until
// the next update. The anchored position is left to the caller.
void RectTransform::SetLayoutDefaults()
{
    m_AnchorMin = kDefaultAnchor;
    m_AnchorMax = kDefaultAnchor;
    m_SizeDelta = kDefaultSizeDelta;
    m_Pivot = kDefaultPivot;
    m_RectDirty = true;
}

void RectTransform::Reset()
{
    Super::Reset();
    SetLayoutDefaults();
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
}

void RectTransform::ResetRectDefaults()
{
    Super::ResetRectDefaults();
    // The defaults come first because FitToSprite overrides size delta and pivot; when it finds no
    // sprite renderer, the defaults remain.
    SetLayoutDefaults();
    FitToSprite();
}

void RectTransform::FitToSprite()
{
    if (m_GameObject == nullptr || s_SpriteServices == nullptr)
        return;
    const ClassType* rendererType = GetTypeManager().FindByName("SpriteRenderer");
    if (rendererType == nullptr || !rendererType->HasRuntimeTypeIndex())
        return;
    Vuzad::Component* renderer = m_GameObject->FindComponentOfType(*rendererType);
    if (renderer == nullptr)
        return;
    Object* sprite = s_SpriteServices->GetSprite(*renderer);
    if (sprite == nullptr)
    {
        // A renderer without a sprite gets a size delta of one unit by one unit and keeps its
        // pivot.
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    const Vector2f pixels = s_SpriteServices->GetSpriteRectSize(*sprite);
    const float pixelsPerUnit = s_SpriteServices->GetPixelsPerUnit(*sprite);
    // Converts pixels to units: 200 by 100 pixels at 100 pixels per unit give 2 by 1.
    const Vector2f size(pixels.x / pixelsPerUnit, pixels.y / pixelsPerUnit);
    SetSizeDelta(size);
    // The pivot below is a division by the size, so an empty sprite keeps the pivot it has.
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    const Vector3f boundsMin = s_SpriteServices->CalculateBounds(*sprite, false, false, 0).GetMin();
    // The pivot becomes the place of the sprite's origin within its bounds, as a fraction of the
    // size: a minimum of (-1, -0.5) with size (2, 1) gives (0.5, 0.5).
    SetPivot(Vector2f(-boundsMin.x / size.x, -boundsMin.y / size.y));
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (GetScriptingManager() == nullptr)
        return;
    const ObjectScriptingHooks* hooks = GetObjectScriptingHooks();
    if (hooks == nullptr || hooks->sendReapplyDrivenProperties == nullptr)
        return;
    // Without a managed object no script holds this RectTransform, so none drives it.
    ScriptingObjectPtr managed = GetManagedWrapper().HasTarget() ? hooks->getTarget(GetManagedWrapper()) : nullptr;
    if (managed == nullptr)
        return;
    hooks->sendReapplyDrivenProperties(managed, GetInstanceID());
}
}

// Stores the bare pointer and deletes nothing, so the installer keeps ownership and must pass null
// before the object goes away.
void SetRectTransformSpriteServices(RectTransformSpriteServices* services)
{
    s_SpriteServices = services;
}

RectTransformSpriteServices* GetRectTransformSpriteServices()
{
    return s_SpriteServices;
}
