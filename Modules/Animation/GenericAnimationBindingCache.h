#pragma once
// Turns a curve's binding (path hash, attribute hash, class, script) into a bound curve for one
// target transform: the address of the value inside the target object and the kind of value
// stored there, so that an evaluated curve is written without a lookup per frame. The animatable
// fields of each native class and each script class are found once by walking their type trees;
// the game object's active flag and the Animator's muscles are special; anything else goes to
// the binding adaptors other modules register under a custom kind. One cache per process.
#include <cstdint>
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;
class GameObject;

// The kinds of value a bound curve writes.
enum BoundCurveKind : int32_t
{
    kBindUnbound = 0,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindGameObjectActive = 7,
    kBindMuscle = 8,
    kBindScriptObjectReference = 9,
    kBindFloatToInt = 10,
    kBindDiscreteInt = 11,
    kBindCustomKindCount = 41,
};

// One animatable field of a class: its attribute hash, byte offset, kind and, for object
// references, the referenced engine class.
struct ClassBindingRecord
{
    uint32_t attribute;
    int32_t offset;
    int32_t kind;
    const ClassType* referencedClass;
};

// A class's records, sorted by attribute hash (unsigned ascending), in one labelled block.
struct ClassBindingTable
{
    ScriptingClassPtr key; // the managed class of a script table, else null
    const ClassType* type;
    uint32_t count;
    ClassBindingRecord* records;
};

// A class of the animation module's managed assembly, "VuzadEngine.AnimationModule.dll"; null
// when missing (silently).
ScriptingClassPtr AnimationModuleScriptingClass(const char* nameSpace, const char* name);

// The field of the managed class or of its nearest base that has it; null when none has.
ScriptingFieldPtr FindManagedFieldInHierarchy(ScriptingClassPtr klass, const char* name);

// The CRC-32 of a text, as paths and attributes are hashed.
uint32_t AnimationNameHash(const char* text);

// The three value tags a bind returns for float, int and bool values.
const ClassType* GetAnimationFloatTag();
const ClassType* GetAnimationIntTag();
const ClassType* GetAnimationBoolTag();

class GenericAnimationBindingCache
{
public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();
    GenericAnimationBindingCache(const GenericAnimationBindingCache&) = delete;
    GenericAnimationBindingCache& operator=(const GenericAnimationBindingCache&) = delete;

    // Stores the adaptor under the kind (below 41) and appends the class's registration. A null
    // adaptor takes the kind's adaptor away.
    void RegisterIAnimationBinding(const ClassType& type, int32_t kind, IAnimationBinding* binding);
    IAnimationBinding* GetIAnimationBinding(int32_t kind) const;
    // The class whose components the adaptor under the binding's custom kind binds, when the
    // binding's own class is neither that class nor one derived from it (or names no class): such
    // a binding binds nothing. Null when the class fits and when no adaptor is under the kind.
    const ClassType* FindCustomBindingMisfit(const GenericBinding& binding) const;

    void CreateGenericBinding(const core::string& path, const ClassType& type, InstanceID script, const core::string& attribute, bool pptrCurve,
                              GenericBinding& outBinding) const;

    // The value tag of the bound value; null when the curve cannot be bound.
    const ClassType* BindGeneric(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    const ClassType* BindPPtrGeneric(const GenericBinding& binding, Transform& target, BoundCurve& bound);

    // Frees the script class tables; they are built again on the next bind.
    void ClearScriptTables();
    size_t GetScriptTableCount() const { return m_ScriptTables.size(); }
    // The native table of the class, null until a bind built it.
    const ClassBindingTable* GetNativeTable(const ClassType& type) const;

private:
    struct Registration
    {
        const ClassType* type;
        int32_t kind;
    };

    const ClassType* Bind(const GenericBinding& binding, Transform& target, BoundCurve& bound, bool objectReference);
    const ClassType* BindCustom(const GenericBinding& binding, const ClassType& type, GameObject& gameObject, BoundCurve& bound);
    const ClassType* BindNative(const GenericBinding& binding, const ClassType& type, GameObject& gameObject, BoundCurve& bound);
    const ClassType* BindScript(const GenericBinding& binding, GameObject& gameObject, BoundCurve& bound);

    dynamic_array<Registration> m_Registrations;
    dynamic_array<IAnimationBinding*> m_Adaptors;
    dynamic_array<ClassBindingTable*> m_NativeTables;
    dynamic_array<ClassBindingTable*> m_ScriptTables;
    uint32_t m_IsActiveHash;
};

// The process's cache: created and destroyed by the module's static start-up entry.
void InitializeGenericAnimationBindingCache();
void CleanupGenericAnimationBindingCache();
GenericAnimationBindingCache& GetGenericAnimationBindingCache();
bool IsGenericAnimationBindingCacheCreated();

// A binding of the transform's channel (1 position, 2 quaternion, 3 scale, 4 euler) on the path.
void CreateTransformGenericBinding(const core::string& path, int32_t attribute, GenericBinding& outBinding);
bool IsTransformBinding(const GenericBinding& binding);
bool IsMuscleBinding(const GenericBinding& binding);

float GetBoundCurveFloatValue(const BoundCurve& bound);
// Whether the stored value changed (kinds 5, 6, 10 and 11 only).
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value);
InstanceID GetBoundCurveInstanceID(const BoundCurve& bound);
bool SetBoundCurveInstanceID(const BoundCurve& bound, InstanceID id);
// Runs the target's load hook with mode 16 after animated values changed.
void BoundCurveValueAwake(const BoundCurve& bound);
