#pragma once
// A game object: a name, a layer, a tag, a self-active flag and an ordered list of components,
// the first of which is its Transform once consistent. Its active-in-hierarchy state is cached
// and recomputed after invalidation; activating or deactivating walks the whole subtree, children
// before the parent's components. Active game objects are linked into one of two lists (tagged
// and untagged). Vuzad::Component is the base class of everything that can be attached. Main
// thread only.
#include <cstdint>
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/ConstantString.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeFromLoadQueue;
class GameObject;
class Transform;

// Transfer option bit: the links between game objects, components and transforms are not
// transferred (cloning).
inline constexpr int32_t kTransferNoHierarchyLinks = 0x4000;

// Whether the transfer stores object references back into the object: reading, and remapping
// with write-back.
template<typename TransferFunction>
bool TransferStoresReferences(const TransferFunction& transfer)
{
    if constexpr (requires { transfer.IsWritingBack(); })
        return transfer.IsWritingBack();
    else
        return transfer.IsReading();
}

// Whether the field just transferred was there to read: a tolerant read finds absent fields
// missing, and their values must stay as they are.
template<typename TransferFunction>
bool TransferFoundLastField(const TransferFunction& transfer)
{
    if constexpr (requires { transfer.LastFieldWasRead(); })
        return transfer.LastFieldWasRead();
    else
        return true;
}

namespace Vuzad
{
class Component : public EditorExtension
{
    VZ_DECLARE_OBJECT_CLASS(Component, EditorExtension)
    VZ_DECLARE_OBJECT_SERIALIZE()

    // Meta flags of the serialized "m_GameObject" field.
    static constexpr int32_t kGameObjectMetaFlags = 0x41;

    explicit Component(MemLabelId label)
        : EditorExtension(label)
    {
    }

    void AwakeFromLoad(AwakeFromLoadMode mode) override {}
    // Re-adds the component to its game object's list when the list lost it.
    void CheckConsistency() override;
    // The game object's name; the class name when detached.
    const char* GetName() const override;
    void SetName(const char* name) override;

    virtual uint32_t GetSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(uint32_t mask) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(int32_t deactivateKind) {}
    virtual bool IsBehaviour() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // Warns that the class cannot be enabled or disabled.
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObject() const { return m_GameObject; }
    // Forwards to the game object; nothing when detached.
    void SendMessage(const MessageIdentifier& message, MessageData& data);

    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    GameObject* m_GameObject = nullptr;
};
}

// One entry of a game object's component list: the component's runtime type index, so that
// list scans test classes without touching the component.
struct ComponentPair
{
    int32_t typeIndex;
    Vuzad::Component* component;
};

class GameObject : public EditorExtension
{
    VZ_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    VZ_DECLARE_OBJECT_SERIALIZE()

    enum State : int32_t
    {
        kActivating = 1,
        kActivatingComponents = 2,
        kDeactivating = 4,
        kDeactivatingComponents = 8,
        kActivationBits = 15,
        kBeingDestroyed = 16,
    };
    static constexpr uint8_t kActiveUnknown = 255;
    static constexpr int32_t kLayerCount = 32;
    static constexpr int32_t kSerializedVersion = 6;
    static constexpr int32_t kComponentsMetaFlags = 0x10000041;

    explicit GameObject(MemLabelId label);
    ~GameObject() override;
    void Teardown() override;

    // Mode 3 invalidates the active cache; every mode updates the supported messages and the active lists.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The transform step of the consistency check: several transforms are merged into one (with
    // its report), a game object without one gets one; the transform is then at position 0.
    void CheckTransformConsistency();
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t flags) override;

    // Component list.
    int32_t GetComponentCount() const { return static_cast<int32_t>(m_Component.size()); }
    Vuzad::Component& GetComponentAtIndex(int32_t index) const { return *m_Component[size_t(index)].component; }
    int32_t GetComponentTypeIndexAt(int32_t index) const { return m_Component[size_t(index)].typeIndex; }
    const dynamic_array<ComponentPair>& GetComponentPairs() const { return m_Component; }
    int32_t GetComponentIndex(const Vuzad::Component* component) const;
    Vuzad::Component* FindComponentOfType(const ClassType& type) const;
    Vuzad::Component* QueryComponentByExactType(const ClassType& type) const;
    template<typename T>
    T* QueryComponent() const
    {
        return static_cast<T*>(FindComponentOfType(T::GetClassTypeStatic()));
    }
    // The first component of the Transform class range.
    Transform* QueryTransform() const;
    void AddComponentInternal(Vuzad::Component& component);
    void AddComponentAtFront(Vuzad::Component& component);
    void AddComponentWithoutAwake(Vuzad::Component& component);
    void RemoveComponentAtIndex(int32_t index);
    // Puts a transform of a derived class (a RectTransform) in the place of the current one and
    // destroys the old one.
    void ReplaceTransform(Transform& transform);

    // Activation.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive; }
    // The active-in-hierarchy state is computed again on the next query.
    void InvalidateActiveCache() { m_IsActiveCached = kActiveUnknown; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int32_t deactivateKind);
    void RefreshActivation();
    int32_t GetActivationState() const { return m_ActivationState; }
    bool IsBeingDestroyed() const { return (m_ActivationState & kBeingDestroyed) != 0; }
    bool IsActivating() const { return (m_ActivationState & kActivationBits) != 0; }
    void WillDestroyGameObject();

    uint32_t GetLayer() const { return m_Layer; }
    // Layers 0-31; others are reported and the layer is kept.
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    int32_t GetSceneHandle() const;
    bool IsMarkedStaticBatched() const { return false; }

    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();
    void UpdateActiveGONode();
    ListNode<GameObject>& GetActiveGONode() { return m_ActiveGONode; }

    // Delivers to every component whose class handles the message, in list order, until a
    // receiver destroys this game object.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message);

    static void CopyPropertiesForClone(const GameObject& source, GameObject& target);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

private:
    struct ComponentReference
    {
        PPtr<Vuzad::Component> component;

        static constexpr const char* kSerializedTypeName = "ComponentPair";
        template<typename TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(component, "component");
        }
    };
    struct LegacyComponentPair
    {
        int32_t first = 0;
        PPtr<Vuzad::Component> second;

        static constexpr const char* kSerializedTypeName = "pair";
        template<typename TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Transfer(second, "second");
        }
    };

    void AttachComponent(Vuzad::Component& component);
    // The activation walk over this game object's subtree, then the awakening of the components
    // that became active.
    void ActivateAwakeRecursively(int32_t deactivateKind);
    void ActivationStep(int32_t deactivateKind, AwakeFromLoadQueue& queue);
    void RemoveComponentEntry(int32_t index);
    // Leaves exactly one transform, at position 0; found is the number of transforms there were.
    bool EnsureUniqueTransform(int32_t& found);
    // The list from the components that references read from a stream name (null where one names none).
    void SetComponentsFromReferences(Vuzad::Component* const* components, size_t count, bool skipNull);

    dynamic_array<ComponentPair> m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_IsActiveCached;
    int32_t m_ActivationState;
    uint32_t m_SupportedMessages;
    ConstantString m_Name;
    ListNode<GameObject> m_ActiveGONode;
};

// The active game objects with a tag other than 0 and those with tag 0 (front is the most
// recently inserted). Empty before the class is initialised.
List<GameObject>* GetActiveTaggedGameObjects();
List<GameObject>* GetActiveUntaggedGameObjects();

// Messages of the object model.
extern MessageIdentifier kLayersChanged;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kDidRemoveComponent;

template<typename TransferFunction>
void Vuzad::Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if ((transfer.GetFlags() & kTransferNoHierarchyLinks) != 0)
        return;
    PPtr<GameObject> gameObject(m_GameObject);
    transfer.Transfer(gameObject, "m_GameObject", kGameObjectMetaFlags);
    if (TransferStoresReferences(transfer) && TransferFoundLastField(transfer))
        m_GameObject = gameObject.GetWhileTransferring(transfer, "m_GameObject");
}

template<typename TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    if ((transfer.GetFlags() & kTransferNoHierarchyLinks) == 0)
    {
        bool legacy = false;
        if (transfer.IsReading())
            for (int32_t version = 1; version <= 4 && !legacy; ++version)
                legacy = transfer.IsVersion(version);
        if (legacy)
        {
            dynamic_array<LegacyComponentPair> pairs(kMemTempAlloc);
            transfer.Transfer(pairs, "m_Component");
            if (TransferFoundLastField(transfer))
            {
                dynamic_array<Vuzad::Component*> components(kMemTempAlloc);
                for (const LegacyComponentPair& pair : pairs)
                    components.push_back(pair.second.GetWhileTransferring(transfer, "m_Component"));
                SetComponentsFromReferences(components.data(), components.size(), true);
            }
        }
        else
        {
            dynamic_array<ComponentReference> references(kMemTempAlloc);
            if (!transfer.IsReading())
                for (const ComponentPair& pair : m_Component)
                    references.push_back(ComponentReference{PPtr<Vuzad::Component>(pair.component)});
            transfer.Transfer(references, "m_Component", kComponentsMetaFlags);
            if (TransferStoresReferences(transfer) && TransferFoundLastField(transfer))
            {
                dynamic_array<Vuzad::Component*> components(kMemTempAlloc);
                for (const ComponentReference& reference : references)
                    components.push_back(reference.component.GetWhileTransferring(transfer, "m_Component"));
                SetComponentsFromReferences(components.data(), components.size(), false);
            }
        }
    }
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
}
