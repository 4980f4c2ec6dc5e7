#pragma once
// The Animator's store of stream handles: requests that name a transform channel or a component
// property of the Animator's hierarchy, resolved against its bindings to the index of the bound
// value, so that animation jobs read and write the value by index; a hidden clip with one curve
// per request, which the Animator binds with its played clips so that every requested property
// gets a value slot; and handles that address transforms and component properties of the scene
// directly, kept safe when their objects are destroyed. Main thread.
#include <cstdint>
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class Object;
class Transform;
struct AnimationEvaluationConstant;
namespace zezazor
{
namespace human
{
struct AvatarConstant;
}
}

// A binding to resolve: what it names, the kind of value it is bound as (a bound curve kind: 5
// float, 6 bool, 7 active state, 9 object reference, 10 and 11 integer), and what it resolved to.
struct StreamHandleRequest
{
    GenericBinding m_Binding;
    core::string m_PathName{kMemAnimation};
    core::string m_PropertyName{kMemAnimation};
    int32_t m_BindType = 0;
    // The index of the bound value among the values of its kind; -1 unresolved.
    int32_t m_ValueIndex = -1;
    // The avatar skeleton node of the path; -1 none.
    int32_t m_NodeIndex = -1;
};

// A transform addressed directly; the transform is null once it was destroyed.
struct TransformSceneHandle
{
    Transform* m_Transform = nullptr;
    TransformAccess m_Access;
};

// A component property addressed directly: the binding, the property it is bound to (on the game
// object of the transform), and the value last read from it.
struct PropertySceneHandle
{
    GenericBinding m_Binding;
    BoundCurve m_Bound;
    Transform* m_Transform = nullptr;
    float m_Value = 0.0f;
};

class AnimationStreamHandles
{
public:
    // The custom binding kind whose requests name no transform path of the hierarchy.
    static constexpr uint8_t kSceneFreeCustomType = 40;
    // Hide flags of the request clip: hidden, never saved, never unloaded.
    static constexpr uint32_t kRequestClipHideFlags = 61;

    AnimationStreamHandles();
    ~AnimationStreamHandles();
    AnimationStreamHandles(const AnimationStreamHandles&) = delete;
    AnimationStreamHandles& operator=(const AnimationStreamHandles&) = delete;

    // Destroys the request clip and takes this store's destroy callbacks off every transform and
    // bound target of the handles.
    void Teardown();

    // Appends a request (the request clip is built again before the next binding) and answers its
    // index.
    size_t AddRequest(const GenericBinding& binding, const core::string& pathName, const core::string& propertyName, int32_t bindType);
    // Appends a handle of the transform (registering this store's transform callback on it) and
    // answers its index.
    size_t AddTransformSceneHandle(Transform& transform);
    // Appends a handle of the property the binding names on the transform's game object; it is
    // bound at the next ResolveAll.
    size_t AddPropertySceneHandle(const GenericBinding& binding, Transform& transform);

    // Resolves every request again, refreshes the transform accesses and binds every property
    // handle that still has its transform.
    void ResolveAll(const AnimationEvaluationConstant& constant);
    // Every transform handle with a transform reads the transform's hierarchy and index again.
    void RefreshTransformAccess();
    // Every property handle bound to a property caches its current value (an object reference as
    // the referenced object's instance ID).
    void ReadPropertyValues();
    // Builds the request clip first when requests changed since it was last built; null without
    // requests.
    AnimationClip* GetRequestClip();
    // Whether some transform request names a path the avatar cannot resolve, so that the Animator
    // must build an avatar from its hierarchy before binding.
    bool NeedsOwnAvatar(const zezazor::human::AvatarConstant* avatar) const;

    const dynamic_array<StreamHandleRequest>& GetRequests() const { return m_Requests; }
    const dynamic_array<TransformSceneHandle>& GetTransformSceneHandles() const { return m_TransformSceneHandles; }
    const dynamic_array<PropertySceneHandle>& GetPropertySceneHandles() const { return m_PropertySceneHandles; }
    bool IsRequestClipDirty() const { return m_RequestClipDirty != 0; }

private:
    static void OnTransformDestroyed(void* userData, Object* sender, int32_t eventKind);
    static void OnPropertyTargetDestroyed(void* userData, Object* sender, int32_t eventKind);

    void Resolve(StreamHandleRequest& request, const AnimationEvaluationConstant& constant) const;
    bool IsBoundTarget(const Object* object) const;
    void BuildRequestClip();

    dynamic_array<StreamHandleRequest> m_Requests;
    dynamic_array<TransformSceneHandle> m_TransformSceneHandles;
    dynamic_array<PropertySceneHandle> m_PropertySceneHandles;
    AnimationClip* m_RequestClip = nullptr;
    uint8_t m_RequestClipDirty = 0;
    // Whether destroy callbacks may be registered with the addressed objects: after a teardown
    // none are, and the destructor's teardown does not reach for objects that may be gone since.
    mutable bool m_Listening = false;
};
