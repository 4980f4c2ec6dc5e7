#include "Runtime/GameCode/CloneObject.h"
#include <algorithm>
#include <utility>
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/SceneManagerInterface.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/ScratchArray.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformPose.h"

namespace
{
const char* const kUnit = "Runtime/GameCode/CloneObject";

// Transfer options of the in-memory copy: every pass leaves out the links between game objects,
// components and transforms (the block copy made them); reading and remapping add the copy's
// further option bits.
constexpr int32_t kCloneWriteFlags = kTransferNoHierarchyLinks;
constexpr int32_t kCloneReadFlags = 0x10004080;
constexpr int32_t kCloneRemapFlags = 0x4080;

// Scratch arrays of the subtree walk stay on the stack up to these many entries.
constexpr size_t kStackDestinationSlots = 249;
constexpr size_t kStackSourceSlots = 499;

// (source instance ID, clone instance ID), in the order of production, then sorted by source.
typedef std::pair<InstanceID, InstanceID> RemapPair;
typedef dynamic_array<RemapPair> TempRemapTable;

// The pair of a source object in the sorted table; null for an object outside the set.
const RemapPair* FindPair(const TempRemapTable& table, InstanceID id)
{
    const RemapPair* found = std::lower_bound(table.begin(), table.end(), id, [](const RemapPair& pair, InstanceID key) { return pair.first < key; });
    return found != table.end() && found->first == id ? found : nullptr;
}

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table)
        : m_Table(&table)
    {
    }

    InstanceID GenerateInstanceID(InstanceID id, int32_t metaFlags) override
    {
        const RemapPair* pair = FindPair(*m_Table, id);
        return pair != nullptr ? pair->second : id;
    }

private:
    const TempRemapTable* m_Table;
};

// A new object of exactly the source's class, registered under the held object-creation lock.
// A script component gets the source's script before anything is read into it; giving the
// script may destroy the clone, which then is null. A clone never waits in the loading thread's
// table, so the registry alone tells, and no persistence lock is taken under the held one.
Object* ProduceEmptyClone(Object& source)
{
    Object* clone = Object::Produce(&Object::GetClassTypeStatic(), source.GetClassType(), kInstanceIDNone, kMemBaseObject, kCreateNoLock);
    ScriptComponentServices* scripts = GetScriptComponentServices();
    if (clone == nullptr || scripts == nullptr || !clone->Is<Vuzad::Component>() ||
        !GetManagedObjectHostAttributeKind().HasAttribute(*source.GetClassType()))
        return clone;
    const InstanceID id = clone->GetInstanceID();
    Vuzad::Component& component = *static_cast<Vuzad::Component*>(clone);
    if (const InstanceID script = scripts->GetHostedScript(source); script != kInstanceIDNone)
        scripts->SetComponentScript(component, script);
    else if (ScriptingClassPtr klass = scripts->GetHostedScriptClass(source))
        scripts->SetComponentScriptClass(component, klass);
    else
        return clone;
    return FindRegisteredObject(id);
}

// The game object of a cloned transform, with every component cloned empty in the same order.
// Returns the clone of the transform.
Transform* CloneGameObjectOfTransform(Transform& source, TempRemapTable& table)
{
    GameObject* sourceObject = source.GetGameObject();
    if (sourceObject == nullptr)
    {
        Transform* alone = static_cast<Transform*>(ProduceEmptyClone(source));
        table.push_back(RemapPair(source.GetInstanceID(), alone->GetInstanceID()));
        return alone;
    }

    GameObject* clone = static_cast<GameObject*>(
        Object::Produce(&GameObject::GetClassTypeStatic(), &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateNoLock));
    table.push_back(RemapPair(sourceObject->GetInstanceID(), clone->GetInstanceID()));
    GameObject::CopyPropertiesForClone(*sourceObject, *clone);

    Transform* clonedTransform = nullptr;
    for (const ComponentPair& pair : sourceObject->GetComponentPairs())
    {
        Object* component = ProduceEmptyClone(*pair.component);
        if (component == nullptr)
            continue;
        clone->AddComponentWithoutAwake(*static_cast<Vuzad::Component*>(component));
        table.push_back(RemapPair(pair.component->GetInstanceID(), component->GetInstanceID()));
        if (pair.component == &source)
            clonedTransform = static_cast<Transform*>(component);
    }
    return clonedTransform;
}

// Copies the transform subtree of source as one block, into the parent's block (as its last
// child) or into a new block, and produces the game objects and components of the copies.
// The object-creation lock is held.
void CloneTransformSubtree(Transform& source, Transform* parent, TempRemapTable& table)
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    TransformHierarchyChangeDispatch& hierarchyChanges = GetTransformHierarchyChangeDispatch();
    TransformCopyFilter filter;
    filter.enabled = true;
    filter.typeInterest = changes.GetTypeInterestSystems();
    filter.extraChanged = changes.GetHasChangedSystem();
    filter.hierarchyTypeInterest = hierarchyChanges.GetTypeInterestSystems();

    // Transforms that were never awakened have no block yet.
    for (Transform* transform : {&source, parent})
        if (transform != nullptr && !transform->HasHierarchy())
            transform->CreateHierarchyForTree();
    const TransformAccess counted = source.GetTransformAccess();
    const uint32_t count = counted.hierarchy->deepChildCount[counted.index];
    TransformHierarchy* destination;
    int32_t first = 0;
    int32_t last = int32_t(count) - 1;
    int32_t parentSlot = -1;
    int32_t insertAfter = -1;
    if (parent != nullptr)
    {
        // Growing the parent's block may move the source too when both share it: the source's
        // access is read after the growth.
        parent->EnsureHierarchyCapacity(count);
        const TransformAccess parentAccess = parent->GetTransformAccess();
        destination = parentAccess.hierarchy;
        parentSlot = int32_t(parentAccess.index);
        insertAfter = parent->GetLastDescendantSlot();
        const TransformAccess sourceAccess = source.GetTransformAccess();
        CopySubtreeToFreeSlots(*sourceAccess.hierarchy, int32_t(sourceAccess.index), *destination, first, last, filter);
    }
    else
    {
        destination = TransformHierarchy::Create(count, kMemTransform);
        const TransformAccess sourceAccess = source.GetTransformAccess();
        CopySubtreeToNewBlock(*sourceAccess.hierarchy, int32_t(sourceAccess.index), *destination, filter);
    }

    const TransformAccess sourceAccess = source.GetTransformAccessNoSync();
    ScratchArray<Transform*, kStackDestinationSlots * sizeof(Transform*)> sourcesBySlot(destination->capacity, kUnit, __LINE__);
    ScratchArray<int32_t, kStackSourceSlots * sizeof(int32_t)> slotRemap(sourceAccess.hierarchy->capacity, kUnit, __LINE__);

    // The slots hold the source transforms until each is replaced by its clone.
    for (int32_t slot = first; slot != -1; slot = destination->nextIndices[slot])
    {
        Transform* sourceTransform = destination->transformPointers[slot];
        sourcesBySlot[size_t(slot)] = sourceTransform;
        slotRemap[sourceTransform->GetTransformAccessNoSync().index] = slot;
        destination->transformPointers[slot] = CloneGameObjectOfTransform(*sourceTransform, table);
    }
    destination->parentIndices[first] = parentSlot;
    for (int32_t slot = destination->nextIndices[first]; slot != -1; slot = destination->nextIndices[slot])
        destination->parentIndices[slot] = slotRemap[sourcesBySlot[size_t(slot)]->GetParent()->GetTransformAccessNoSync().index];
    RebuildTransformLinks(*destination, sourcesBySlot.data(), slotRemap.data(), first);

    Transform& root = *destination->transformPointers[first];
    if (parent != nullptr)
    {
        parent->GetChildrenInternal().push_back(&root);
        destination->InsertRangeAfter(insertAfter, first, last);
        destination->AdjustDeepChildCount(parentSlot, int32_t(count));
        // A clone under a parent is in the parent's scene and is reported there. A root clone
        // joins the scene that receives new objects when it awakens, and is reported there then.
        VuzadScene* scene = parent->GetRootScene();
        if (scene != nullptr && root.GetGameObject() != nullptr)
            GetSceneManagerInterface().OnGameObjectChangedScene(*root.GetGameObject(), scene, nullptr);
    }
    changes.QueueHierarchy(*destination);
}

// Produces an empty clone of every object of the set under one object-creation lock and sorts
// the table by source instance ID.
void ProduceClones(Object& source, Transform* parent, TempRemapTable& table)
{
    table.reserve(64);
    {
        ObjectCreationLock lock;
        Transform* subtree = nullptr;
        if (source.Is<GameObject>())
            subtree = static_cast<GameObject&>(source).QueryTransform();
        else if (source.Is<Vuzad::Component>() && static_cast<Vuzad::Component&>(source).GetGameObject() != nullptr)
            subtree = static_cast<Vuzad::Component&>(source).GetGameObject()->QueryTransform();

        if (subtree != nullptr)
        {
            CloneTransformSubtree(*subtree, parent, table);
        }
        else if (Object* clone = ProduceEmptyClone(source))
        {
            table.push_back(RemapPair(source.GetInstanceID(), clone->GetInstanceID()));
        }
    }
    std::sort(table.begin(), table.end(), [](const RemapPair& a, const RemapPair& b) { return a.first < b.first; });
}

// Produces the clones, copies every source object's data into its clone through one set of
// memory blocks, and points the references into the set at the clones. Returns the clone of source.
Object* CopyObjectSet(Object& source, Transform* parent, TempRemapTable& table)
{
    ProduceClones(source, parent, table);

    BlockMemoryCacheWriter writer(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    ReferenceRemapTransfer remap(kCloneRemapFlags, true);
    remap.SetGenerateIDFunctor(&functor);

    const ClassType* gameObjectType = &GameObject::GetClassTypeStatic();
    const ClassType* transformType = &Transform::GetClassTypeStatic();
    for (const RemapPair& pair : table)
    {
        Object* original = PPtrBase::Resolve(pair.first);
        Object* clone = PPtrBase::Resolve(pair.second);
        if (original == nullptr || clone == nullptr)
            continue;
        // Game objects and plain transforms were copied with the transform block.
        const ClassType* type = original->GetClassType();
        if (type == gameObjectType || type == transformType)
            continue;

        BinaryWriteTransfer write(kCloneWriteFlags);
        write.GetCachedWriter().Open(&writer);
        original->VirtualRedirectTransfer(write);
        write.GetCachedWriter().Close();

        MemoryCacherReadBlocks blocks(writer.GetBlocks(), writer.GetLength(), writer.GetBlockSize());
        BinaryReadTransfer read(kCloneReadFlags, clone->GetMemoryLabel());
        read.GetCachedReader().Open(&blocks, 0, writer.GetLength());
        clone->VirtualRedirectTransfer(read);
        read.GetCachedReader().Close();

        clone->VirtualRedirectTransfer(remap);
    }
    const RemapPair* pair = FindPair(table, source.GetInstanceID());
    return pair != nullptr ? PPtrBase::Resolve(pair->second) : nullptr;
}

// The name, or the game object's name for a component, followed by "(Clone)".
void RenameClone(Object& clone)
{
    core::string name(clone.GetName());
    name += "(Clone)";
    clone.SetName(name.c_str());
}

// Clears the clones' hide flags and awakens them together. Returns the clone, or null when it
// was destroyed meanwhile; for a transform, its game object's current transform.
Object* AwakeClones(Object* clone, const TempRemapTable& table)
{
    const bool isTransform = clone != nullptr && clone->Is<Transform>();
    const InstanceID cloneID = clone != nullptr ? clone->GetInstanceID() : kInstanceIDNone;
    const InstanceID gameObjectID = isTransform && static_cast<Transform*>(clone)->GetGameObject() != nullptr
                                        ? static_cast<Transform*>(clone)->GetGameObject()->GetInstanceID()
                                        : kInstanceIDNone;

    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (const RemapPair& pair : table)
    {
        if (Object* object = PPtrBase::Resolve(pair.second))
        {
            object->SetHideFlags(0);
            queue.Add(*object);
        }
    }
    queue.AwakeAllInExecutionOrder(kAwakeFromLoadCreatedOrInstantiated);

    // A transform may have been replaced (by a rect transform) while awakening.
    if (gameObjectID != kInstanceIDNone)
    {
        GameObject* gameObject = static_cast<GameObject*>(InstanceIDToObjectNoRead(gameObjectID, true));
        return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    }
    return cloneID != kInstanceIDNone ? InstanceIDToObjectNoRead(cloneID, true) : nullptr;
}

// Gives the clone's transform the source's world position, rotation and scale.
void CopyWorldPose(Object& source, Object& clone)
{
    Transform* from = GetTransformOf(&source);
    Transform* to = GetTransformOf(&clone);
    if (from == nullptr || to == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    from->GetPositionAndRotation(position, rotation);
    const Matrix3x3f scale = from->GetWorldScale();

    // A rect transform takes the source's rectangle size and world position along: they are
    // captured from the source (of the clone's class), not from the clone, whose place before
    // the change is not the one to keep.
    Vector3f rectPosition(0.0f, 0.0f, 0.0f);
    Vector2f rectSize(0.0f, 0.0f);
    from->CaptureWorldRect(rectPosition, rectSize);
    const TransformAccess access = to->GetTransformAccess();
    SetWorldPositionRotationScale(*access.hierarchy, int32_t(access.index), position, rotation, scale);
    to->QueueTransformChanges();
    to->RestoreWorldRect(rectPosition, rectSize, true);
}
}

Transform* GetTransformOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<GameObject>())
        return static_cast<GameObject*>(object)->QueryTransform();
    if (object->Is<Vuzad::Component>())
    {
        GameObject* gameObject = static_cast<Vuzad::Component*>(object)->GetGameObject();
        return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    }
    return nullptr;
}

Object* CloneObject(Object& original)
{
    TempRemapTable table(kMemTempAlloc);
    Object* clone = CopyObjectSet(original, nullptr, table);
    if (clone != nullptr)
        RenameClone(*clone);
    return AwakeClones(clone, table);
}

Object* CloneObject(Object& original, Transform& parent, bool worldPositionStays)
{
    if (parent.IsPersistent())
    {
        ErrorString("Cannot instantiate objects with a parent which is persistent. New object will be created without a parent.");
        return CloneObject(original);
    }

    TempRemapTable table(kMemTempAlloc);
    Object* clone = CopyObjectSet(original, &parent, table);
    if (clone != nullptr)
    {
        RenameClone(*clone);
        if (worldPositionStays)
            CopyWorldPose(original, *clone);
    }
    const InstanceID parentID = parent.GetInstanceID();
    Object* result = AwakeClones(clone, table);

    // Awakening may have destroyed the parent.
    Transform* liveParent = static_cast<Transform*>(InstanceIDToObjectNoRead(parentID, true));
    if (liveParent != nullptr)
    {
        const TransformAccess access = liveParent->GetTransformAccess();
        GetTransformHierarchyChangeDispatch().DispatchSelfAndParents(
            *access.hierarchy, int32_t(access.index), TransformHierarchyChangeDispatch::kChildrenChanged);
        if (GameObject* gameObject = liveParent->GetGameObject())
        {
            MessageData none;
            gameObject->SendMessage(kTransformChildrenChanged, none);
        }
    }
    return result;
}

Object* InstantiateObject(Object& original, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table(kMemTempAlloc);
    Object* clone = CopyObjectSet(original, nullptr, table);
    if (clone == nullptr)
        return nullptr;
    RenameClone(*clone);
    if (Transform* transform = GetTransformOf(clone))
    {
        // A rect transform computes its rectangle first and folds the move into it afterwards.
        const bool isRect = transform->GetClassType() == &UI::RectTransform::GetClassTypeStatic();
        if (isRect)
            transform->AwakeFromLoad(kAwakeFromLoadDefault);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        if (isRect)
            UI::RectTransform::UpdateAllChangedRectTransforms();
    }
    return AwakeClones(clone, table);
}
