#pragma once
// What core code needs of the animation module: registering, for a class, the binding through
// which the animation system reads and writes that class's animated properties, and the skeleton
// indices and skin matrices of skinned meshes driven by an animator. The module
// installs its IAnimation with SetIAnimation (Runtime/BaseClasses/ModuleInterfaces.h).
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/InstanceID.h"

class Object;
class IAnimationBinding;
class AnimatedPropertyEvaluator;
struct AnimatorSkinningRequest;

// A curve's identity as the animation system generates it from a property path: the hashed
// transform path, the attribute (the property's index in the class's binding once generated, or
// the hash of its name), the script of a script property, the animated class, the custom binding
// handler that resolves it (0 for none), whether it animates an object reference, and a flag
// the binding generator keeps for script fields (never serialized). Stored as "GenericBinding"
// version 2; its transfer is the animation module's (Modules/Animation/AnimationClipBindingConstant.h).
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    ClassID typeID = -1;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
    uint8_t isIntCurve = 0;

    static constexpr const char* kSerializedTypeName = "GenericBinding";
    static constexpr int32_t kSerializedVersion = 2;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A curve bound to one target: the object (the component, script component or game object), the
// address of the value inside it (none for custom and active-flag bindings), the kind of value
// stored there (the animation module's binding kinds; a custom kind for the binding's adaptor),
// the property index an adaptor keeps, and the adaptor.
struct BoundCurve
{
    Object* targetObject = nullptr;
    int32_t bindIndex = -1;
    const IAnimationBinding* customBinding = nullptr;
    void* targetPtr = nullptr;
    int32_t targetType = 0;
};

// A binding of a class's animated properties, in the order of its eight operations.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;

    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, InstanceID value) const = 0;
    virtual InstanceID GetPPtrValue(const BoundCurve& bound) const = 0;
    // Fills the binding of the named attribute; false when the class has no such property.
    virtual bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const = 0;
    // Binds the curve to the target; the property's value type, null when it cannot be bound.
    virtual const ClassType* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const = 0;
    virtual core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const = 0;
    virtual core::string CurveAttributeToSerializedPath(const BoundCurve& bound) const = 0;
};

// A binding whose curves are object references only: float curves read 0 and write nothing, and it
// converts no serialized property paths.
class ObjectReferenceAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    core::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return core::string(kMemString); }
    core::string CurveAttributeToSerializedPath(const BoundCurve&) const override { return core::string(kMemString); }
};

class IAnimation
{
public:
    virtual ~IAnimation() = default;

    // The animation system uses binding for the animated properties of type (and the classes
    // derived from it) of the binding kind; null removes the class's binding of that kind.
    virtual void RegisterAnimationBinding(const ClassType& type, int32_t bindingKind, IAnimationBinding* binding) = 0;

    // Skinned meshes whose bones live in an animator's skeleton. Maps each bone name hash to the
    // index of its node in the animator's skeleton; false when the animator has no skeleton or a
    // hash names no node. A module without skeletons answers false.
    virtual bool MapBoneHashesToSkeletonIndices(Object& animator, const uint32_t* hashes, size_t count, uint16_t* outIndices) { return false; }
    // The callback that computes the skin matrices of a request from the animator's pose and
    // frees the request (Runtime/Graphics/Mesh/MeshSkinning.h); null when the module has none.
    typedef void (*SkinningCallback)(AnimatorSkinningRequest* request);
    virtual SkinningCallback GetSkinningCallback() const { return nullptr; }

    // An evaluator that writes the object's animated properties into the managed target; null
    // unless the object is an animation clip. Freed with DestroyAnimatedPropertyEvaluator, which
    // also sets the pointer to null.
    virtual AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(Object& object, ScriptingObjectPtr target) { return nullptr; }
    virtual void DestroyAnimatedPropertyEvaluator(AnimatedPropertyEvaluator** evaluator) {}
};
