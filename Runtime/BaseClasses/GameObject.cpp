/*
 * Implements game objects as ordered lists of components, and the part of a component that depends
 * on its owner. Activation is a flag of the object combined with the state of its parents; the
 * result is cached, and a change walks the transform tree, deactivating components at once but
 * queuing those to be woken until the walk is over. The component list also drives messages,
 * through a type index stored with each entry. After loading, CheckConsistency repairs the list
 * step by step and leaves a non-persistent object with one transform, in the first entry, where
 * ReplaceTransform expects it.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include <cstring>
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/SceneManagerInterface.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

VZ_DEFINE_OBJECT_CLASS(GameObject)
VZ_DEFINE_OBJECT_CLASS(Vuzad::Component)
VZ_IMPLEMENT_OBJECT_SERIALIZE(GameObject)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Vuzad::Component)

MessageIdentifier kLayersChanged("OnLayersChanged", MessageIdentifier::kNativeReceiversOnly);
MessageIdentifier kDidAddComponent("OnDidAddComponent", MessageIdentifier::kNativeReceiversOnly, &Vuzad::Component::GetClassTypeStatic());
MessageIdentifier kDidRemoveComponent("OnDidRemoveComponent", MessageIdentifier::kNativeReceiversOnly, &Vuzad::Component::GetClassTypeStatic());

namespace
{
// An active game object is linked into one of the two lists through its single node, chosen by
// whether its tag is zero.
struct ActiveGameObjectLists
{
    List<GameObject> tagged;
    List<GameObject> untagged;
};
// Null before InitializeClass and after CleanupClass, so users of the lists must allow for null.
ActiveGameObjectLists* s_ActiveLists = nullptr;

// Used for report texts. It accepts an index that is out of range, because CheckConsistency
// reports duplicates before it has refreshed the stored indices.
const char* ClassNameOfTypeIndex(int32_t typeIndex)
{
    const RuntimeTypeArray& types = GetTypeManager().GetRuntimeTypes();
    if (typeIndex < 0 || typeIndex >= types.count || types.types[typeIndex] == nullptr)
        return "";
    return types.types[typeIndex]->className;
}

// A negative index becomes a very large unsigned number and so falls outside the range of
// Transform and its derived classes.
bool IsTransformTypeIndex(int32_t typeIndex)
{
    return IsRuntimeTypeInRange(uint32_t(typeIndex), Transform::GetClassTypeStatic());
}
}

// ------------------------------------------------------------------------------------------
// Vuzad::Component

void Vuzad::Component::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Vuzad::Component>(row, false));
}

// Repairs a one-sided link: the component names a game object whose list does not contain it. The
// opposite case, a listed component without an owner, is handled by GameObject::CheckConsistency.
void Vuzad::Component::CheckConsistency()
{
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    VZ_REPORT_OBJECT(kModeError,
                     m_GameObject->GetInstanceID(),
                     "CheckConsistency: GameObject does not reference component %s. Fixing.",
                     GetClassType()->className);
    m_GameObject->AddComponentInternal(*this);
    // A transform given back to a game object that was given a new one (or kept another) would
    // leave it with two: they are merged as the game object's own check merges them, so that the
    // game object's one transform is the one in the hierarchy.
    if (GetClassType()->IsDerivedFrom(Transform::GetClassTypeStatic()))
        m_GameObject->CheckTransformConsistency();
}

const char* Vuzad::Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassType()->className;
}

// A component has no name of its own. This renames the whole game object, and without an owner the
// call does nothing.
void Vuzad::Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Vuzad::Component::SetEnabled(bool)
{
    VZ_REPORT(
        kModeWarning, "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.", GetClassType()->className);
}

// Goes to the components of the owning game object that handle the message, not just to this one.
// Without an owner the message is dropped.
void Vuzad::Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}

// ------------------------------------------------------------------------------------------
// GameObject: construction, class callbacks

GameObject::GameObject(MemLabelId label)
    : EditorExtension(label)
    , m_Component(label)
    , m_Layer(0)
    , m_Tag(0)
    , m_IsActive(false)
    , m_IsActiveCached(kActiveUnknown)
    , m_ActivationState(0)
    , m_SupportedMessages(0)
    , m_ActiveGONode(this)
{
}

GameObject::~GameObject()
{
    // An active list must never keep a destroyed game object (a no-op after Teardown).
    m_ActiveGONode.RemoveFromList();
}

void GameObject::Teardown()
{
    // The active lists are main-thread data; a game object deleted by the batch-deletion thread
    // has left them here, when it was unregistered.
    m_ActiveGONode.RemoveFromList();
    Super::Teardown();
}

void GameObject::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<GameObject>(row, false);
    registration.initializeClass = &GameObject::InitializeClass;
    registration.cleanupClass = &GameObject::CleanupClass;
    RegisterClassType(registration);
}

void GameObject::InitializeClass()
{
    if (s_ActiveLists == nullptr)
        s_ActiveLists = VZ_NEW(ActiveGameObjectLists, kMemBaseObject)();
}

void GameObject::CleanupClass()
{
    if (s_ActiveLists != nullptr)
        VZ_DELETE(s_ActiveLists, kMemBaseObject);
    s_ActiveLists = nullptr;
}

List<GameObject>* GetActiveTaggedGameObjects()
{
    return s_ActiveLists != nullptr ? &s_ActiveLists->tagged : nullptr;
}

List<GameObject>* GetActiveUntaggedGameObjects()
{
    return s_ActiveLists != nullptr ? &s_ActiveLists->untagged : nullptr;
}

// Reading from a file may have replaced the object's own flag, so the cached state is dropped
// first. UpdateActiveGONode below asks IsActive and would otherwise use the old answer.
void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode == kAwakeFromLoadReadFromFile)
        m_IsActiveCached = kActiveUnknown;
    UpdateSupportedMessages();
    UpdateActiveGONode();
}

// The name, the active flag and the component list keep their values.
void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.assign(name != nullptr ? name : "", GetMemoryLabel());
}

// Components carry the same flags as their game object. AttachComponent does the same for
// components added later.
void GameObject::SetHideFlags(uint32_t flags)
{
    Super::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].component->SetHideFlags(flags);
}

// ------------------------------------------------------------------------------------------
// Component list

int32_t GameObject::GetComponentIndex(const Vuzad::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return static_cast<int32_t>(i);
    return -1;
}

// Returns the first match in list order, with derived classes counted as matches. The test reads
// the stored type index and not the component itself, so an entry with a stale index can be missed
// until CheckConsistency refreshes it.
Vuzad::Component* GameObject::FindComponentOfType(const ClassType& type) const
{
    for (const ComponentPair& pair : m_Component)
        if (IsRuntimeTypeInRange(uint32_t(pair.typeIndex), type))
            return pair.component;
    return nullptr;
}

// Derived classes do not match here: asking for Transform finds nothing on an object whose
// transform is a RectTransform.
Vuzad::Component* GameObject::QueryComponentByExactType(const ClassType& type) const
{
    for (const ComponentPair& pair : m_Component)
        if (uint32_t(pair.typeIndex) == type.runtimeTypeIndex)
            return pair.component;
    return nullptr;
}

Transform* GameObject::QueryTransform() const
{
    return static_cast<Transform*>(FindComponentOfType(Transform::GetClassTypeStatic()));
}

// Expects the entry to be in the list already, so that the message mask includes the new
// component. The awake call comes last, when owner, flags and mask are all in place, because the
// component's own code runs there.
void GameObject::AttachComponent(Vuzad::Component& component)
{
    component.SetGameObjectInternal(this);
    component.SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    component.AwakeFromLoad(IsActive() ? kAwakeFromLoadActivated : kAwakeFromLoadDefault);
}

void GameObject::AddComponentInternal(Vuzad::Component& component)
{
    m_Component.push_back(ComponentPair{int32_t(component.GetRuntimeTypeIndex()), &component});
    AttachComponent(component);
}

// Puts the component into the first entry, the place where ReplaceTransform looks for the
// transform.
void GameObject::AddComponentAtFront(Vuzad::Component& component)
{
    m_Component.insert(m_Component.begin(), ComponentPair{int32_t(component.GetRuntimeTypeIndex()), &component});
    AttachComponent(component);
}

// Links both sides and does nothing more. Hide flags are not copied, and the message mask stays as
// it was until UpdateSupportedMessages runs, for example from AwakeFromLoad.
void GameObject::AddComponentWithoutAwake(Vuzad::Component& component)
{
    m_Component.push_back(ComponentPair{int32_t(component.GetRuntimeTypeIndex()), &component});
    component.SetGameObjectInternal(this);
}

// Drops the list entry alone. The component keeps its owner pointer, nobody is notified and the
// mask is not rebuilt; RemoveComponentAtIndex does those steps.
void GameObject::RemoveComponentEntry(int32_t index)
{
    m_Component.erase(m_Component.begin() + index);
}

void GameObject::RemoveComponentAtIndex(int32_t index)
{
    Vuzad::Component* component = m_Component[size_t(index)].component;
    RemoveComponentEntry(index);
    component->SetGameObjectInternal(nullptr);
    // Sent after the entry is gone, so the remaining components hear of the removal and the
    // removed one does not. The message carries the removed component as its data.
    MessageData data(&Vuzad::Component::GetClassTypeStatic(), static_cast<Object*>(component));
    SendMessage(kDidRemoveComponent, data);
    UpdateSupportedMessages();
}

// Fills the list without touching the components' owner pointers. With skipNull false a null
// reference keeps its place with type index 0, and such entries must be cleaned up by
// CheckConsistency before code that dereferences the components runs.
void GameObject::SetComponentsFromReferences(Vuzad::Component* const* components, size_t count, bool skipNull)
{
    m_Component.clear();
    for (size_t i = 0; i < count; ++i)
    {
        Vuzad::Component* component = components[i];
        if (component == nullptr && skipNull)
            continue;
        m_Component.push_back(ComponentPair{component != nullptr ? int32_t(component->GetRuntimeTypeIndex()) : 0, component});
    }
}

// ------------------------------------------------------------------------------------------
// Activation

bool GameObject::IsActive() const
{
    if (m_IsActiveCached != kActiveUnknown)
        return m_IsActiveCached != 0;
    // A persistent object counts as inactive whatever its flag says. The object's own result is
    // cached first and stands if there is no parent. Otherwise the parent decides: with the flag
    // set and an inactive parent the cache goes from 1 to 0. The recursion fills the caches of the
    // ancestors it asks as well.
    bool active = m_IsActive && !IsPersistent();
    m_IsActiveCached = active ? 1 : 0;
    const Transform* transform = QueryTransform();
    if (transform == nullptr || transform->GetParent() == nullptr || transform->GetParent()->GetGameObject() == nullptr)
        return active;
    if (!active)
        return false;
    active = transform->GetParent()->GetGameObject()->IsActive();
    m_IsActiveCached = active ? 1 : 0;
    return active;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    if (IsBeingDestroyed())
    {
        ErrorStringObject("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    // A walk over this object is running: refuse before anything changes.
    if (IsActivating())
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    // The flag is kept even when a parent is inactive. The walk then finds the state unchanged (0
    // before, false now) and wakes nothing; the object becomes active later, when the walk from
    // its parent reaches it.
    m_IsActive = true;
    ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int32_t deactivateKind)
{
    if (!IsActive())
    {
        // Already inactive, perhaps through a parent: clearing the flag is enough, and it stops a
        // later activation of the parent from bringing this object back.
        m_IsActive = false;
        return;
    }
    if (IsActivating())
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActive = false;
    ActivateAwakeRecursively(deactivateKind);
}

void GameObject::RefreshActivation()
{
    // With an unknown state there is nothing to refresh. ActivationStep would count it as a change
    // and wake or deactivate every component.
    if (m_IsActiveCached != kActiveUnknown)
        ActivateAwakeRecursively(0);
}

// The step updates flags and lists for the whole subtree and collects the components to wake. They
// are woken afterwards in one go, so the execution order holds across all objects of the subtree
// and no component wakes while part of the tree still has its old state.
void GameObject::ActivateAwakeRecursively(int32_t deactivateKind)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivationStep(deactivateKind, queue);
    queue.AwakeAllInExecutionOrder(kAwakeFromLoadActivated);
}

void GameObject::ActivationStep(int32_t deactivateKind, AwakeFromLoadQueue& queue)
{
    if (IsActivating())
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    const uint8_t old = m_IsActiveCached;
    // The cache must be forgotten before IsActive is asked, or it would return the old value. As
    // this happens before the children are visited, they see the parent's new state when they ask
    // in turn.
    m_IsActiveCached = kActiveUnknown;
    const bool active = IsActive();
    // An unknown old state counts as a change. With old 1 and a result of true the components are
    // left alone, but the children are still visited.
    const bool changed = old == kActiveUnknown || (old != 0) != active;
    // Marks the object as busy, so that a nested activation or deactivation of it is refused with
    // an error instead of starting a second walk.
    m_ActivationState = active ? kActivating : kDeactivating;

    if (Transform* transform = QueryTransform())
    {
        // Children are processed before this object's components; the list is re-read as it may change.
        for (size_t i = 0; i < transform->GetChildren().size(); ++i)
            if (GameObject* child = transform->GetChildren()[i]->GetGameObject())
                child->ActivationStep(deactivateKind, queue);
    }

    if (changed)
    {
        m_ActivationState = active ? kActivatingComponents : kDeactivatingComponents;
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Vuzad::Component& component = *m_Component[i].component;
            if (active)
            {
                component.SetGameObjectInternal(this);
                queue.Add(component);
            }
            else
            {
                // Deactivation takes effect here, during the walk, and so reaches the components
                // of children before those of their parent.
                component.Deactivate(deactivateKind);
            }
        }
    }

    if (active)
        UpdateActiveGONode();
    else
        m_ActiveGONode.RemoveFromList();
    m_ActivationState = 0;
}

void GameObject::WillDestroyGameObject()
{
    // The state is set before the components are told, so code that they run already finds the
    // object marked for destruction.
    m_ActivationState = kBeingDestroyed;
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].component->WillDestroyComponent();
}

// ------------------------------------------------------------------------------------------
// Layers, tags, messages

void GameObject::SetLayer(uint32_t layer)
{
    // The parameter is unsigned, so a negative number passed by a caller arrives as a huge value
    // and is refused too. On refusal the old layer stays and no message is sent.
    if (layer >= uint32_t(kLayerCount))
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData none;
    SendMessage(kLayersChanged, none);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // A listed object has to be linked anew, since going from tag 0 to another value moves it to
    // the other list. An unlisted object gets its list when it becomes active.
    if (m_ActiveGONode.IsInList())
        UpdateActiveGONode();
}

// The scene is kept at the root transform, so the root is asked. Without a transform or a scene
// there, the current scene stands in, and -1 means that there is none either.
int32_t GameObject::GetSceneHandle() const
{
    SceneManagerInterface& scenes = GetSceneManagerInterface();
    VuzadScene* scene = nullptr;
    if (Transform* transform = QueryTransform())
        scene = transform->GetRoot().GetSceneInternal();
    if (scene == nullptr)
        scene = scenes.GetCurrentScene();
    return scene != nullptr ? scenes.GetSceneHandle(scene) : -1;
}

void GameObject::UpdateSupportedMessages()
{
    const uint32_t old = m_SupportedMessages;
    // Cleared first, so an object being destroyed ends with an empty mask and its components are
    // not notified.
    m_SupportedMessages = 0;
    if (IsBeingDestroyed())
        return;
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        mask |= m_Component[i].component->GetSupportedMessages();
    m_SupportedMessages = mask;
    // Components hear of a change of the combined mask only. If one supports bits 01 and another
    // 10, the mask is 11; adding a second component with 01 leaves it at 11 and notifies nobody.
    if (mask != old)
        for (size_t i = 0; i < m_Component.size(); ++i)
            m_Component[i].component->SupportedMessagesDidChange(mask);
}

// Unlinks before deciding, so it can be called at any time: a repeated call does not link the node
// twice, and an inactive object ends up in neither list.
void GameObject::UpdateActiveGONode()
{
    m_ActiveGONode.RemoveFromList();
    if (s_ActiveLists == nullptr || !IsActive())
        return;
    (m_Tag != 0 ? s_ActiveLists->tagged : s_ActiveLists->untagged).push_front(m_ActiveGONode);
}

void GameObject::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    // This only warns; the message is still delivered.
    if ((GetDisallowedOperations() & kDisallowSendMessage) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate");

    // A receiver may destroy this game object: it is looked up again by its ID after each delivery.
    const InstanceID self = GetInstanceID();
    const MessageHandler& handler = GetMessageHandler();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Copied, because the receiver may change the component list and move its entries during
        // the call.
        const ComponentPair pair = m_Component[i];
        if (!handler.HasMessageBit(uint32_t(pair.typeIndex), message.messageIndex))
            continue;
        handler.HandleMessage(uint32_t(pair.typeIndex), *pair.component, message.messageIndex, data);
        // If the ID no longer leads to this object, the function must return without touching a
        // member again.
        if (InstanceIDToObjectNoRead(self, true) != this)
            return;
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    // Takes two tests: the bit says that the component's class handles the message, the callback
    // query asks about this particular component.
    for (const ComponentPair& pair : m_Component)
        if (handler.HasMessageBit(uint32_t(pair.typeIndex), message.messageIndex) &&
            handler.HasMessageCallback(*pair.component, uint32_t(pair.typeIndex), message))
            return true;
    return false;
}

// Copies the object's own values and no components. The cached state is not taken over because it
// depends on the parents, and the clone may have others.
void GameObject::CopyPropertiesForClone(const GameObject& source, GameObject& target)
{
    target.m_Layer = source.m_Layer;
    target.m_Tag = source.m_Tag;
    target.m_IsActive = source.m_IsActive;
    target.m_Name = source.m_Name;
    target.m_IsActiveCached = kActiveUnknown;
}

// ------------------------------------------------------------------------------------------
// Consistency after loading

namespace
{
// Any class other than Transform itself counts, so a class derived from it is treated like
// RectTransform.
bool IsRectTransformLike(const Transform& transform)
{
    return transform.GetClassType() != &Transform::GetClassTypeStatic();
}

// Follows the parent links alone and needs no hierarchy block, so it also works on loaded data
// that has none yet. The links must not form a loop.
Transform& RootOfParents(Transform& transform)
{
    Transform* root = &transform;
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    return *root;
}

bool HasChild(const Transform& parent, const Transform* child)
{
    for (const Transform* existing : parent.GetChildren())
        if (existing == child)
            return true;
    return false;
}

// Moves what X holds (parent, children, scene membership and, with pose, its local values) to
// K; X is left without links and without block.
void MergeTransformInto(Transform& x, Transform& k, bool withPose)
{
    SceneManagerInterface& scenes = GetSceneManagerInterface();
    // Remembered before the links change, because the trees that X and K came from may need new
    // hierarchy blocks at the end.
    Transform& oldRootOfX = RootOfParents(x);
    Transform& oldRootOfK = RootOfParents(k);
    // Both blocks are given up before the parent and child links are edited directly; the blocks
    // describe the old tree and are built again once the links are final.
    x.ReleaseHierarchy();
    k.ReleaseHierarchy();

    // K below X (loaded data can make a transform of a game object the child of another of its
    // transforms): K first leaves its parent, so that taking X's place and children makes no loop.
    if (Transform* father = k.GetParent(); father != nullptr && k.IsChildOf(x))
    {
        Transform::TransformChildren& siblings = father->GetChildrenInternal();
        const size_t slot = size_t(father->FindChildSlot(k));
        // A negative slot would turn into a huge size_t, so this one comparison covers both ends
        // of the range.
        if (slot < siblings.size())
            siblings.erase(siblings.begin() + slot);
        k.SetParentInternal(nullptr);
    }

    if (VuzadScene* sceneOfX = x.GetSceneInternal())
    {
        scenes.RemoveRootTransform(x);
        // Only a transform without a parent is a scene's root; one with a parent is in its root's
        // scene (whose roots a load has not listed yet while its data is checked).
        if (k.GetParent() == nullptr && k.GetRootScene() != sceneOfX)
        {
            scenes.RemoveRootTransform(k);
            scenes.AddRootTransform(*sceneOfX, k);
        }
    }

    if (Transform* parent = x.GetParent())
    {
        x.SetParentInternal(nullptr);
        Transform::TransformChildren& siblings = parent->GetChildrenInternal();
        const size_t place = size_t(parent->FindChildSlot(x));
        // K keeps its own parent, and does not go below itself (X's parent K or below it).
        if (k.GetParent() != nullptr || parent->IsChildOf(k))
        {
            if (place < siblings.size())
                siblings.erase(siblings.begin() + place);
        }
        else
        {
            // K is about to get a parent and may no longer be listed as a scene root. It takes
            // over the exact slot of X, which keeps the order of the siblings.
            scenes.RemoveRootTransform(k);
            if (place < siblings.size())
                siblings[place] = &k;
            else
                siblings.push_back(&k);
            k.SetParentInternal(parent);
        }
    }

    for (Transform* child : x.GetChildrenInternal())
    {
        // Skips empty entries, K itself, which cannot be its own child, and children that K
        // already lists, which would otherwise appear twice.
        if (child == nullptr || child == &k || HasChild(k, child))
            continue;
        k.GetChildrenInternal().push_back(child);
        child->SetParentInternal(&k);
    }
    x.GetChildrenInternal().clear();

    if (withPose)
        k.SetCachedTRS(x.GetCachedLocalPosition(), x.GetCachedLocalRotation(), x.GetCachedLocalScale());

    k.CreateHierarchyForTree();
    // The old roots get a block only if building K's tree has not already given them one. X is
    // left out, since it ends without links and without a block.
    if (&oldRootOfX != &x && !oldRootOfX.HasHierarchy())
        oldRootOfX.CreateHierarchyForTree();
    if (&oldRootOfK != &x && !oldRootOfK.HasHierarchy())
        oldRootOfK.CreateHierarchyForTree();

    // The local position came from another transform, so the anchored position of K no longer
    // matches it and is derived again.
    if (withPose && IsRectTransformLike(k))
        k.SetAnchoredPositionFromLocalPosition();
}
}

// Returns true when exactly one transform was found and leaves the number met in found. That
// number includes transforms merged away, so a result of 2 can go with a list that now holds one.
bool GameObject::EnsureUniqueTransform(int32_t& found)
{
    found = 0;
    Transform* kept = nullptr;
    bool kindSwitched = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!IsTransformTypeIndex(m_Component[i].typeIndex))
        {
            ++i;
            continue;
        }
        ++found;
        Transform* other = static_cast<Transform*>(m_Component[i].component);
        if (kept == nullptr)
        {
            kept = other;
            ++i;
            continue;
        }
        // A persistent object is reported but not changed. The search stops at the second
        // transform, so found is 2 here even if there are more.
        if (IsPersistent())
            return false;
        // Between transforms of the same class the first one wins and keeps its own pose; the
        // other passes on its links. After one change of kind, later transforms are merged in this
        // way as well.
        if (other->GetClassType() == kept->GetClassType() || kindSwitched)
        {
            MergeTransformInto(*other, *kept, false);
            RemoveComponentEntry(int32_t(i));
            continue;
        }
        // The kinds differ, so the RectTransform-like one is kept and takes the pose of the plain
        // one, whichever comes first in the list.
        kindSwitched = true;
        if (IsRectTransformLike(*kept))
        {
            MergeTransformInto(*other, *kept, true);
            RemoveComponentEntry(int32_t(i));
            continue;
        }
        MergeTransformInto(*kept, *other, true);
        // i stays as it is, because the removed entry lies before it. With kept at 0 and other at
        // 2, other moves to 1 and i = 2 already names the entry after it.
        RemoveComponentEntry(GetComponentIndex(kept));
        kept = other;
    }

    if (found == 0)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", GetInstanceID());
        kept = static_cast<Transform*>(
            Object::Produce(&Transform::GetClassTypeStatic(), &Transform::GetClassTypeStatic(), kInstanceIDNone, GetMemoryLabel(), kCreateDefault));
        kept->Reset();
        AddComponentInternal(*kept);
        SceneManagerInterface& scenes = GetSceneManagerInterface();
        VuzadScene* last = scenes.GetLastScene();
        VuzadScene* current = kept->GetRootScene();
        // The new transform is moved to the last scene if it is not there already, and the scene
        // manager is told about the move of the game object.
        if (last != nullptr && last != current)
        {
            scenes.RemoveRootTransform(*kept);
            scenes.AddRootTransform(*last, *kept);
            scenes.OnGameObjectChangedScene(*this, last, current);
        }
    }

    // The transform goes to the front while the other components keep their relative order.
    // ReplaceTransform reads entry 0 without searching.
    const int32_t index = GetComponentIndex(kept);
    if (index > 0)
    {
        const ComponentPair pair = m_Component[size_t(index)];
        RemoveComponentEntry(index);
        m_Component.insert(m_Component.begin(), pair);
    }
    return found == 1;
}

// The passes build on each other: duplicates go first, then entries without an available object,
// which includes null ones. After that every component can be dereferenced, so type indices and
// owners are put right, and the transform check can trust the indices. Two null entries compare as
// equal IDs, so one goes as a duplicate and the other in the next pass.
void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const InstanceID id = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : kInstanceIDNone;
        for (size_t j = i + 1; j < m_Component.size();)
        {
            const InstanceID other = m_Component[j].component != nullptr ? m_Component[j].component->GetInstanceID() : kInstanceIDNone;
            if (other != id)
            {
                ++j;
                continue;
            }
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                             "GameObject",
                             GetName(),
                             ClassNameOfTypeIndex(m_Component[i].typeIndex));
            RemoveComponentEntry(int32_t(j));
        }
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        const Vuzad::Component* component = m_Component[i].component;
        if (IsObjectAvailable(component != nullptr ? component->GetInstanceID() : kInstanceIDNone))
        {
            ++i;
            continue;
        }
        ErrorStringObject("Component could not be loaded when loading game object. Cleaning up!", GetInstanceID());
        RemoveComponentEntry(int32_t(i));
    }

    // The stored indices are not relied on after a load; they are read anew from the components,
    // since lookups and messages go by them.
    for (ComponentPair& pair : m_Component)
        pair.typeIndex = int32_t(pair.component->GetRuntimeTypeIndex());

    for (size_t i = 0; i < m_Component.size();)
    {
        Vuzad::Component& component = *m_Component[i].component;
        GameObject* owner = component.GetGameObject();
        if (owner == this)
        {
            ++i;
            continue;
        }
        // A component without an owner is adopted. One that names another game object stays with
        // that object, and only the entry here is dropped.
        if (owner == nullptr)
        {
            component.SetGameObjectInternal(this);
            VZ_REPORT_OBJECT(
                kModeError, GetInstanceID(), "Component (%s) has a broken GameObject reference. Fixing!", component.GetClassType()->className);
            ++i;
            continue;
        }
        VZ_REPORT_OBJECT(
            kModeError, GetInstanceID(), "Component (%s) added to multiple GameObjects! Removing it!", component.GetClassType()->className);
        RemoveComponentEntry(int32_t(i));
    }

    CheckTransformConsistency();
}

void GameObject::CheckTransformConsistency()
{
    int32_t found = 0;
    // A missing transform also gives false, but with found at 0; EnsureUniqueTransform has
    // reported that itself, so no second message follows.
    if (!EnsureUniqueTransform(found) && found > 1)
    {
        if (IsPersistent())
            ErrorStringObject("Prefab has multiple Transform components! Removing them automatically would not be safe.", GetInstanceID());
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", GetInstanceID());
    }
}

// Puts a new transform in the place of the old one without rebuilding the tree. Entry 0 must hold
// the current transform, which is destroyed here, so callers must not use it afterwards.
void GameObject::ReplaceTransform(Transform& transform)
{
    Transform& old = *static_cast<Transform*>(m_Component[0].component);
    // The new transform takes over the old one's index in the hierarchy block, so a block has to
    // exist.
    if (!old.HasHierarchy())
        old.CreateHierarchyForTree();

    SceneManagerInterface& scenes = GetSceneManagerInterface();
    if (Transform* parent = old.GetParent())
    {
        parent->GetChildrenInternal()[size_t(parent->FindChildSlot(old))] = &transform;
        transform.SetParentInternal(parent);
        old.SetParentInternal(nullptr);
    }
    else if (VuzadScene* scene = old.GetSceneInternal())
    {
        scenes.RemoveRootTransform(old);
        scenes.AddRootTransform(*scene, transform);
    }

    // After the swap the children still point to the old transform as their parent, which the loop
    // corrects. Their order is unchanged.
    transform.GetChildrenInternal().swap(old.GetChildrenInternal());
    for (Transform* child : transform.GetChildrenInternal())
        child->SetParentInternal(&transform);

    const TransformAccess access = old.GetTransformAccessNoSync();
    // The block itself stays, with its values and indices; only the pointer at this index changes.
    access.hierarchy->transformPointers[access.index] = &transform;
    transform.SetTransformAccessInternal(access);
    m_Component[0] = ComponentPair{int32_t(transform.GetRuntimeTypeIndex()), &transform};
    // The old transform must let go of the block before it is destroyed, as the block now belongs
    // to the new one.
    old.SetTransformAccessInternal(TransformAccess());

    // Brings the cached pose in line with the values in the block, which are those of the old
    // transform. The anchored position is computed from it and so has to come after.
    transform.SyncCachedTRS();
    if (IsRectTransformLike(transform))
        transform.SetAnchoredPositionFromLocalPosition();

    // Waits until links, block and pose are complete, since the awake call inside may use all of
    // them.
    AttachComponent(transform);
    DestroySingleObject(&old);

    // Listeners are told last, when the old transform is gone and the index already leads to the
    // new one.
    transform.RecalculateInterests();
    GetTransformHierarchyChangeDispatch().DispatchSelf(
        *access.hierarchy, int32_t(access.index), TransformHierarchyChangeDispatch::kTransformReplaced);
}
