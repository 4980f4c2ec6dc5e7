#include "Tools/DataBuilder/Library/AnimationContent.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A game object with a transform, given a component of each class a curve names, that curves
// are bound to as the player binds them to the animated objects.
class BindingProbe
{
public:
    BindingProbe()
    {
        const char* const components[] = {"Transform", nullptr};
        m_GameObject = &CreateGameObjectWithComponents("Animation Curve Probe", components);
    }
    ~BindingProbe() { DestroyObjectNow(m_GameObject); }
    BindingProbe(const BindingProbe&) = delete;
    BindingProbe& operator=(const BindingProbe&) = delete;

    // The reason the curve binds nothing, or empty when it binds.
    core::string Check(const CurveTarget& curve, bool objectReference)
    {
        if (curve.classID == nullptr)
            return "the curve names no class";
        const ClassType& type = *curve.classID;
        if (FindClassTypeByClassID(type.classID) == nullptr)
            return FormatToString("class ID %d names no class of this build", type.classID);
        if (type.IsDerivedFrom(MonoBehaviour::GetClassTypeStatic()))
            return CheckScript(curve);
        if (type.IsDerivedFrom(Transform::GetClassTypeStatic()))
            return "a transform is animated by position, rotation and scale curves";
        if (type.IsDerivedFrom(Vuzad::Component::GetClassTypeStatic()) && m_GameObject->FindComponentOfType(type) == nullptr)
        {
            core::string refusal;
            if (AddComponent(*m_GameObject, type, nullptr, &refusal) == nullptr)
                return FormatToString("a %s cannot be animated here: %s", type.className, refusal.c_str());
        }
        GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
        GenericBinding binding;
        cache.CreateGenericBinding(curve.path, type, curve.script.GetInstanceID(), curve.attribute, objectReference, binding);
        BoundCurve bound;
        Transform& target = *m_GameObject->QueryComponent<Transform>();
        const ClassType* bindsTo = objectReference ? cache.BindPPtrGeneric(binding, target, bound) : cache.BindGeneric(binding, target, bound);
        if (bindsTo == nullptr)
            return FormatToString("'%s' of %s binds nothing", curve.attribute.c_str(), type.className);
        return core::string();
    }

private:
    // A script curve names its script, whose class (or a base) has the field the attribute
    // starts with.
    static core::string CheckScript(const CurveTarget& curve)
    {
        const MonoScript* script = curve.script.Get();
        ScriptingClassPtr klass = script != nullptr ? script->GetScriptClass() : nullptr;
        if (klass == nullptr)
            return "a script curve names a script whose class is loaded";
        const core::string& attribute = curve.attribute;
        const size_t dot = attribute.find('.');
        const core::string field = dot == core::string::npos ? attribute : attribute.substr(0, dot);
        if (FindManagedFieldInHierarchy(klass, field.c_str()) == nullptr)
            return FormatToString("'%s' is no field of %s", attribute.c_str(), script->GetScriptClassName().c_str());
        return core::string();
    }

    GameObject* m_GameObject;
};

template<typename Curves>
bool CheckCurves(BindingProbe& probe, const Curves& curves, const char* list, bool objectReference, core::string& field, core::string& error)
{
    for (size_t i = 0; i < curves.size(); ++i)
    {
        error = probe.Check(curves[i], objectReference);
        if (!error.empty())
        {
            field = FormatToString("%s[%zu]", list, i);
            field += curves[i].classID == nullptr || FindClassTypeByClassID(curves[i].classID->classID) == nullptr ? ".classID" : ".attribute";
            return false;
        }
    }
    return true;
}
}

bool BuildAnimationClip(AnimationClip& clip, core::string& field, core::string& error)
{
    {
        BindingProbe probe;
        if (!CheckCurves(probe, clip.m_FloatCurves, "m_FloatCurves", false, field, error) ||
            !CheckCurves(probe, clip.m_PPtrCurves, "m_PPtrCurves", true, field, error))
            return false;
    }
    if (!clip.m_Legacy)
        clip.BuildMuscleClip();
    return true;
}
