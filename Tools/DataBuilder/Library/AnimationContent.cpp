/*
 * Turns authored animation data into runtime objects and reports the first fault as a field path
 * with a reason. BuildAnimationClip works on a clip whose curves are already filled in: it lays
 * the authored settings, tries each curve on a probe object and then builds the muscle clip unless
 * the clip is legacy. BuildAnimatorController hands its JSON to ControllerCompiler, which reads
 * parameters before layers because transition conditions look parameters up. The compiled
 * description then becomes the controller's constant, and the clip list, name table and behaviour
 * runs are filled from the same compiler, so their indices and ids agree.
 */
#include "Tools/DataBuilder/Library/AnimationContent.h"
#include <rapidjson/document.h>
#include <algorithm>
#include <initializer_list>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Runtime/Export/Animation/AnimatorBindings.h"
#include "Tools/DataBuilder/Library/AuthoredValues.h"
#include "Tools/DataBuilder/Library/TransferStreams.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTree.h"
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
const char kClipSettingsField[] = "clipSettings";

// A game object with a rect transform (whose own anchors, sizes and pivot curves animate), given
// a component of each class a curve names, that curves are bound to as the player binds them to
// the animated objects.
class BindingProbe
{
public:
    BindingProbe()
    {
        const char* const components[] = {"RectTransform", nullptr};
        m_GameObject = &CreateGameObjectWithComponents("Animation Curve Probe", components);
    }
    // Destroyed at once, together with the components the checks have added to it.
    ~BindingProbe() { DestroyObjectNow(m_GameObject); }
    BindingProbe(const BindingProbe&) = delete;
    BindingProbe& operator=(const BindingProbe&) = delete;

    // The reason the curve binds nothing, or empty when it binds.
    core::string Check(const CurveTarget& curve, bool objectReference)
    {
        if (curve.classID == nullptr)
            return "the curve names no class";
        const ClassType& type = *curve.classID;
        // The type may be known to the curve and yet not be registered in this build, so it is
        // looked up again by its ID.
        if (FindClassTypeByClassID(type.classID) == nullptr)
            return FormatToString("class ID %d names no class of this build", type.classID);
        // Script curves are checked against the managed class instead of the binding cache, and no
        // script component is added to the probe.
        if (type.IsDerivedFrom(MonoBehaviour::GetClassTypeStatic()))
            return CheckScript(curve);
        // Compares for exactly this type, so RectTransform, which derives from it, goes on to the
        // binding below.
        if (&type == &Transform::GetClassTypeStatic())
            return "a transform is animated by position, rotation and scale curves";
        // The component is added when a curve first names its class and then stays, so ten curves
        // of one class add it once. When it cannot be added, the refusal text becomes part of the
        // reason.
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
        // The target is the probe's own transform whatever path the curve has: the check is about
        // class and attribute, not about a hierarchy.
        Transform& target = *m_GameObject->QueryComponent<Transform>();
        // Object reference curves and number curves bind through different calls. The result is
        // used only as a yes or no; the bound curve itself is dropped.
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
        // An attribute such as "offset.x" is checked by its first part, "offset", alone; what
        // follows the dot is not looked up.
        const core::string field = dot == core::string::npos ? attribute : attribute.substr(0, dot);
        if (FindManagedFieldInHierarchy(klass, field.c_str()) == nullptr)
            return FormatToString("'%s' is no field of %s", attribute.c_str(), script->GetScriptClassName().c_str());
        return core::string();
    }

    GameObject* m_GameObject;
};

// A template, so that both kinds of curve list go through one loop. It stops at the first curve
// that binds nothing and leaves field and error untouched when all of them bind.
template<typename Curves>
bool CheckCurves(BindingProbe& probe, const Curves& curves, const char* list, bool objectReference, core::string& field, core::string& error)
{
    for (size_t i = 0; i < curves.size(); ++i)
    {
        error = probe.Check(curves[i], objectReference);
        if (!error.empty())
        {
            field = FormatToString("%s[%zu]", list, i);
            // Repeats the class tests of Check to see which member is to blame. A third float
            // curve with an unknown attribute gives "m_FloatCurves[2].attribute"; with a missing
            // class it gives "m_FloatCurves[2].classID".
            field += curves[i].classID == nullptr || FindClassTypeByClassID(curves[i].classID->classID) == nullptr ? ".classID" : ".attribute";
            return false;
        }
    }
    return true;
}
}

namespace
{
// Goes through serialized bytes instead of setting members one by one: the type tree describes the
// fields, the present settings are written out as defaults, the authored values are laid over
// them, and the result is read back. Fields that are serialized can thus be authored without code
// of their own here.
bool LayClipSettings(AnimationClipSettings& settings, const rapidjson::Value& authored, AuthoredReferenceResolver& resolver, core::string& field,
                     core::string& error)
{
    TypeTree tree(kMemTempAlloc);
    {
        TypeTreeGenerator generator(tree, kSerializedFileTransfer, &settings, static_cast<int32_t>(sizeof(settings)));
        generator.Transfer(settings, "Base");
    }
    dynamic_array<uint8_t> defaults(kMemTempAlloc);
    dynamic_array<uint8_t> laid(kMemTempAlloc);
    WriteStreamWith(kNoTransferInstructionFlags, defaults, [&](BinaryWriteTransfer& transfer) { transfer.Transfer(settings, "Base"); });
    AuthoredValueError fault;
    if (!LayAuthoredValues(tree, defaults.data(), defaults.size(), authored, resolver, laid, fault))
    {
        // The fault's field is relative to the settings, so the member name goes in front. A fault
        // of the whole value has no field and is reported as "clipSettings" alone.
        field = fault.field.empty() ? core::string(kClipSettingsField) : core::string(kClipSettingsField) + "." + fault.field;
        error = fault.message;
        return false;
    }
    // The settings are overwritten only here, after the laying has succeeded.
    ReadStreamWith(laid, kMemTempAlloc, [&](BinaryReadTransfer& transfer) { transfer.Transfer(settings, "Base"); });
    return true;
}
}

// Null settings leave those of the clip as they are. The settings are laid before the curves are
// checked, so a false return caused by a curve leaves a clip that already has its new settings.
bool BuildAnimationClip(AnimationClip& clip, const rapidjson::Value* settings, AuthoredReferenceResolver& resolver, core::string& field,
                        core::string& error)
{
    if (settings != nullptr && !LayClipSettings(clip.m_AnimationClipSettings, *settings, resolver, field, error))
        return false;
    {
        // One probe serves both lists, so a component added for a float curve is there for the
        // object reference curves too. The block ends its life before the muscle clip is built.
        BindingProbe probe;
        if (!CheckCurves(probe, clip.m_FloatCurves, "m_FloatCurves", false, field, error) ||
            !CheckCurves(probe, clip.m_PPtrCurves, "m_PPtrCurves", true, field, error))
            return false;
    }
    // Comes last, so a clip with a curve that binds nothing never gets this far.
    if (!clip.m_Legacy)
        clip.BuildMuscleClip();
    return true;
}

namespace
{
using namespace zezazor::animation;

// Parameters, conditions, states and layers all get their ids from this one hash, which is what
// lets a condition find its parameter by comparing numbers.
uint32_t NameHash(const core::string& name)
{
    return AnimatorNameHash(name.c_str(), name.size());
}

// Counts what the constant takes, so that a load reserves one block for it.
class MeasuringAllocator final : public RuntimeBaseAllocator
{
public:
    explicit MeasuringAllocator(RuntimeBaseAllocator& target)
        : m_Target(target)
    {
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        // Adds the full alignment as room for padding: 20 bytes aligned to 8 count as 28. The sum
        // can therefore exceed what is really used, but still covers the padding between the
        // pieces.
        m_Size += size + alignment;
        return m_Target.Allocate(size, alignment);
    }
    // Freed memory is not subtracted, so the size is the total of all requests and not what is
    // held at the end.
    void Deallocate(void* pointer) override { m_Target.Deallocate(pointer); }
    size_t GetSize() const { return m_Size; }

private:
    RuntimeBaseAllocator& m_Target;
    size_t m_Size = 0;
};

// Pairs a word of the description with its runtime value. The value is a plain uint32_t so that
// one type of table serves several enums; Choice casts it to the type of its output.
struct NamedValue
{
    const char* name;
    uint32_t value;
};

const NamedValue kParameterTypes[] = {{"Float", kFloatType}, {"Int", kIntType}, {"Bool", kBoolType}, {"Trigger", kTriggerType}};
const NamedValue kConditionModes[] = {{"If", kConditionIf},
                                      {"IfNot", kConditionIfNot},
                                      {"Greater", kConditionGreater},
                                      {"Less", kConditionLess},
                                      {"Equals", kConditionEquals},
                                      {"NotEqual", kConditionNotEqual}};
const NamedValue kBlendingModes[] = {{"Override", kLayerBlendingOverride}, {"Additive", kLayerBlendingAdditive}};
const NamedValue kInterruptionSources[] = {{"None", kInterruptionNone},
                                           {"Source", kInterruptionSource},
                                           {"Destination", kInterruptionDestination},
                                           {"SourceThenDestination", kInterruptionSourceThenDestination},
                                           {"DestinationThenSource", kInterruptionDestinationThenSource}};

// Reads a description into the constant's plain form, keeping the field path of what it reads
// for the first error.
class ControllerCompiler
{
public:
    explicit ControllerCompiler(AuthoredReferenceResolver& resolver)
        : m_Resolver(resolver)
    {
    }

    // Meant for one description per compiler: results pile up in the members and nothing resets
    // them. Parameters must stay ahead of Layers, since Condition refuses a parameter that has not
    // been read yet.
    bool Compile(const rapidjson::Value& root)
    {
        m_Path = "controller";
        if (!Members(root, {"parameters", "layers"}) || !Parameters(root) || !Layers(root))
            return false;
        return true;
    }

    const ControllerDescription& Description() const { return m_Description; }
    const core::string& Field() const { return m_Field; }
    const core::string& Error() const { return m_Error; }

    // The behaviour runs of the states, keyed and sorted as the behaviour lookup searches them.
    void FillBehaviours(StateMachineBehaviourVectorDescription& description, dynamic_array<PPtr<MonoBehaviour>>& behaviours) const
    {
        // Orders by state ID first and by layer index among equal IDs. m_Behaviours is mutable so
        // that this const method can sort it in place.
        std::sort(m_Behaviours.begin(), m_Behaviours.end(), [](const StateBehaviours& a, const StateBehaviours& b) {
            return a.key.m_StateID != b.key.m_StateID ? a.key.m_StateID < b.key.m_StateID : a.key.m_LayerIndex < b.key.m_LayerIndex;
        });
        for (const StateBehaviours& state : m_Behaviours)
        {
            StateRange range;
            // The start is taken before the state's indices are appended. With nothing there
            // before, a state with two behaviours gets start 0 and count 2, and the next one
            // starts at 2.
            range.m_StartIndex = static_cast<uint32_t>(description.m_StateMachineBehaviourIndices.size());
            range.m_Count = static_cast<uint32_t>(state.ids.size());
            for (InstanceID id : state.ids)
            {
                // The index is the position the behaviour is about to get, so it has to be stored
                // before the push that follows.
                description.m_StateMachineBehaviourIndices.push_back(static_cast<uint32_t>(behaviours.size()));
                behaviours.push_back(PPtr<MonoBehaviour>(id));
            }
            description.m_StateMachineBehaviourRanges.m_Pairs.push_back(std::make_pair(state.key, range));
        }
    }

    void FillTableOfStrings(AnimatorController::TableOfStrings& table) const { table = m_Names; }
    const dynamic_array<PPtr<AnimationClip>>& Clips() const { return m_Clips; }

private:
    struct StateBehaviours
    {
        StateKey key;
        dynamic_array<InstanceID> ids{kMemTempAlloc};
    };

    // A scope of the field path: ".name" or "[index]" while it lives.
    class Scope
    {
    public:
        Scope(ControllerCompiler& compiler, const core::string& part)
            : m_Compiler(compiler)
            , m_Length(compiler.m_Path.size())
        {
            compiler.m_Path += part;
        }
        // Cuts the path back to its length on entry, which is right only while scopes end in
        // reverse order of creation, as locals do. Fail has copied the path by then, so the
        // reported field stays complete.
        ~Scope() { m_Compiler.m_Path.resize(m_Length); }

    private:
        ControllerCompiler& m_Compiler;
        size_t m_Length;
    };

    // Returns false in every case, so a reader can report and leave in one statement. With the
    // path at "controller.layers[0].states[2]", the member "name" gives
    // "controller.layers[0].states[2].name"; a null member blames the value itself.
    bool Fail(const char* member, const core::string& message)
    {
        m_Field = m_Path;
        if (member != nullptr)
            m_Field += core::string(".") + member;
        m_Error = message;
        return false;
    }

    // Has to run before the other readers of the same value, because FindMember may only be called
    // on a JSON object. Refusing unlisted names turns a misspelled member into an error instead of
    // a silently used default.
    bool Members(const rapidjson::Value& value, std::initializer_list<const char*> allowed)
    {
        if (!value.IsObject())
            return Fail(nullptr, "is a JSON object");
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* name) { return strcmp(name, member->name.GetString()) == 0; }))
                return Fail(member->name.GetString(), "is not a part of this description");
        return true;
    }

    // Null has two meanings: an optional array is absent, or an error was reported. Callers tell
    // them apart by m_Error, which works because compiling stops at a fault and the text is thus
    // empty until then.
    const rapidjson::Value* Array(const rapidjson::Value& value, const char* name, bool required)
    {
        const auto member = value.FindMember(name);
        if (member == value.MemberEnd())
        {
            if (required)
                Fail(name, "is required");
            return nullptr;
        }
        if (!member->value.IsArray())
        {
            Fail(name, "is an array");
            return nullptr;
        }
        return &member->value;
    }

    // An absent optional member succeeds and leaves out as it was. A present but empty string is
    // refused, so callers can take an empty out for "not given".
    bool String(const rapidjson::Value& value, const char* name, core::string& out, bool required)
    {
        const auto member = value.FindMember(name);
        if (member == value.MemberEnd())
            return !required || Fail(name, "is required");
        if (!member->value.IsString() || member->value.GetStringLength() == 0)
            return Fail(name, "is a non-empty string");
        out = member->value.GetString();
        return true;
    }

    // An absent member is no error and keeps the caller's default; present, when passed, tells
    // whether it was there.
    bool Number(const rapidjson::Value& value, const char* name, float& out, bool* present = nullptr)
    {
        const auto member = value.FindMember(name);
        if (present != nullptr)
            *present = member != value.MemberEnd();
        if (member == value.MemberEnd())
            return true;
        // Lets a value be written as true or false, which suits the default of a Bool or Trigger
        // parameter; it is stored as 1 or 0.
        if (member->value.IsBool())
        {
            out = member->value.GetBool() ? 1.0f : 0.0f;
            return true;
        }
        if (!member->value.IsNumber())
            return Fail(name, "is a number");
        out = static_cast<float>(member->value.GetDouble());
        return true;
    }

    bool Flag(const rapidjson::Value& value, const char* name, bool& out)
    {
        const auto member = value.FindMember(name);
        if (member == value.MemberEnd())
            return true;
        if (!member->value.IsBool())
            return Fail(name, "is true or false");
        out = member->value.GetBool();
        return true;
    }

    // Matches the text exactly against the table, whose size is deduced from the array. An unknown
    // word fails with the list of accepted ones, for example "'Add' is none of Override,
    // Additive".
    template<size_t N, typename T>
    bool Choice(const rapidjson::Value& value, const char* name, const NamedValue (&choices)[N], T& out, bool required)
    {
        core::string text;
        if (!String(value, name, text, required))
            return false;
        // Empty here means that an optional member was absent, so out keeps its default.
        if (text.empty())
            return true;
        for (const NamedValue& choice : choices)
            if (text == choice.name)
            {
                out = static_cast<T>(choice.value);
                return true;
            }
        core::string names;
        for (const NamedValue& choice : choices)
            names += (names.empty() ? "" : ", ") + core::string(choice.name);
        return Fail(name, FormatToString("'%s' is none of %s", text.c_str(), names.c_str()));
    }

    // Hashes a name and records the text under its id, so that the controller's string table
    // covers the ids handed out here.
    uint32_t Name(const core::string& name)
    {
        const uint32_t id = NameHash(name);
        m_Names.emplace(id, name);
        return id;
    }

    bool Parameters(const rapidjson::Value& root)
    {
        const rapidjson::Value* parameters = Array(root, "parameters", false);
        // The parameter list is optional, so null alone does not mean failure.
        if (!m_Error.empty())
            return false;
        for (rapidjson::SizeType i = 0; parameters != nullptr && i < parameters->Size(); ++i)
        {
            Scope scope(*this, FormatToString(".parameters[%u]", i));
            const rapidjson::Value& entry = (*parameters)[i];
            ParameterDescription parameter;
            core::string name;
            if (!Members(entry, {"name", "type", "default"}) || !String(entry, "name", name, true) ||
                !Choice(entry, "type", kParameterTypes, parameter.type, true) || !Number(entry, "default", parameter.value))
                return false;
            parameter.id = Name(name);
            // Compares ids and not texts, since conditions find parameters by id. Two different
            // names with the same hash are refused as well.
            if (std::any_of(m_Description.parameters.begin(), m_Description.parameters.end(), [&](const ParameterDescription& p) {
                    return p.id == parameter.id;
                }))
                return Fail("name", FormatToString("another parameter is named '%s'", name.c_str()));
            m_Description.parameters.push_back(parameter);
        }
        return true;
    }

    // Gives the state's index into m_Clips, or -1 when it names no clip. States that share a clip
    // share its index: clips X, Y, X give 0, 1, 0, and the list holds two.
    bool Clip(const rapidjson::Value& state, int32_t& clip)
    {
        core::string id;
        if (!String(state, "clip", id, false))
            return false;
        clip = -1;
        if (id.empty())
            return true;
        InstanceID instance = kInstanceIDNone;
        core::string reason;
        if (!m_Resolver.Resolve(id.c_str(), "PPtr<AnimationClip>", instance, reason))
            return Fail("clip", reason);
        // Compares the resolved instances, so two ids that resolve to one object still make a
        // single list entry.
        for (size_t i = 0; i < m_Clips.size(); ++i)
            if (m_Clips[i].GetInstanceID() == instance)
            {
                clip = static_cast<int32_t>(i);
                return true;
            }
        clip = static_cast<int32_t>(m_Clips.size());
        m_Clips.push_back(PPtr<AnimationClip>(instance));
        return true;
    }

    // The index of the named state in the layer's state machine; -1 after an error report.
    int32_t StateIndex(const StateMachineDescription& machine, const std::vector<core::string>& names, const rapidjson::Value& value,
                       const char* member)
    {
        core::string name;
        if (!String(value, member, name, true))
            return -1;
        // The names are kept in the same order as the machine's states, so the position found here
        // is also the state's index.
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int32_t>(i);
        Fail(member, FormatToString("'%s' is no state of the layer", name.c_str()));
        return -1;
    }

    bool Condition(const rapidjson::Value& entry, ConditionDescription& condition)
    {
        core::string parameter;
        if (!Members(entry, {"parameter", "mode", "threshold"}) || !String(entry, "parameter", parameter, true) ||
            !Choice(entry, "mode", kConditionModes, condition.mode, true) || !Number(entry, "threshold", condition.threshold))
            return false;
        // Only hashes, without recording the name: a parameter that passes the check below was
        // recorded when it was read.
        condition.parameter = NameHash(parameter);
        if (std::none_of(m_Description.parameters.begin(), m_Description.parameters.end(), [&](const ParameterDescription& p) {
                return p.id == condition.parameter;
            }))
            return Fail("parameter", FormatToString("'%s' is no parameter of the controller", parameter.c_str()));
        return true;
    }

    bool Transition(const rapidjson::Value& entry, StateMachineDescription& machine, const std::vector<core::string>& names)
    {
        if (!Members(entry,
                     {"from",
                      "to",
                      "duration",
                      "offset",
                      "fixedDuration",
                      "exitTime",
                      "interruption",
                      "orderedInterruption",
                      "canTransitionToSelf",
                      "conditions"}))
            return false;
        core::string from;
        if (!String(entry, "from", from, true))
            return false;
        // "Any" is a reserved word here and is never looked up as a state. It gives -1, the same
        // value a failed lookup returns, so the error text and not the index decides below.
        const int32_t source = from == "Any" ? -1 : StateIndex(machine, names, entry, "from");
        const int32_t destination = StateIndex(machine, names, entry, "to");
        if (!m_Error.empty())
            return false;
        // Filled as a local and stored only after its conditions were read. A source of -1 puts it
        // in the machine's any-state list, another one in the list of that state.
        TransitionDescription transition;
        transition.destination = static_cast<uint32_t>(destination);
        // Members left out keep the defaults of the description. hasExitTime follows from whether
        // the member is present, so an exitTime of 0 still counts as an exit time.
        if (!Number(entry, "duration", transition.duration) || !Number(entry, "offset", transition.offset) ||
            !Flag(entry, "fixedDuration", transition.fixedDuration) || !Number(entry, "exitTime", transition.exitTime, &transition.hasExitTime) ||
            !Choice(entry, "interruption", kInterruptionSources, transition.interruptionSource, false) ||
            !Flag(entry, "orderedInterruption", transition.orderedInterruption) ||
            !Flag(entry, "canTransitionToSelf", transition.canTransitionToSelf))
            return false;
        const rapidjson::Value* conditions = Array(entry, "conditions", false);
        if (!m_Error.empty())
            return false;
        for (rapidjson::SizeType c = 0; conditions != nullptr && c < conditions->Size(); ++c)
        {
            Scope scope(*this, FormatToString(".conditions[%u]", c));
            ConditionDescription& condition = transition.conditions.emplace_back();
            if (!Condition((*conditions)[c], condition))
                return false;
        }
        (source < 0 ? machine.anyStateTransitions : machine.states[static_cast<size_t>(source)].transitions).push_back(transition);
        return true;
    }

    bool Behaviours(const rapidjson::Value& state, const StateDescription& description, uint32_t layer)
    {
        const rapidjson::Value* ids = Array(state, "behaviours", false);
        // Absent behaviours are fine and add no run; a member that is no array has already
        // reported its error.
        if (ids == nullptr)
            return m_Error.empty();
        StateBehaviours& behaviours = m_Behaviours.emplace_back();
        // The run is keyed by the hashed layer and state path, so fullPathID has to be set before
        // this method is called.
        behaviours.key.m_StateID = description.fullPathID;
        behaviours.key.m_LayerIndex = static_cast<int32_t>(layer);
        for (rapidjson::SizeType i = 0; i < ids->Size(); ++i)
        {
            InstanceID instance = kInstanceIDNone;
            core::string reason;
            // An entry that is no string never reaches the resolver, so reason stays empty and the
            // general message is used.
            if (!(*ids)[i].IsString() || !m_Resolver.Resolve((*ids)[i].GetString(), "PPtr<MonoBehaviour>", instance, reason))
                return Fail(FormatToString("behaviours[%u]", i).c_str(), reason.empty() ? core::string("names a script object by its id") : reason);
            behaviours.ids.push_back(instance);
        }
        return true;
    }

    // Reads a layer with a state machine of its own. States come first because the default state
    // and the transitions refer to them by name, so a transition may lead to a state listed after
    // the one it leaves.
    bool OwnLayer(const rapidjson::Value& entry, const core::string& layerName, uint32_t layer)
    {
        // The machine and its name list are added together, so one index serves both vectors. The
        // references hold because neither vector grows again until the next layer.
        StateMachineDescription& machine = m_Description.stateMachines.emplace_back();
        std::vector<core::string>& names = m_StateNames.emplace_back();
        m_MachineOfLayer.push_back(static_cast<uint32_t>(m_Description.stateMachines.size() - 1));
        const rapidjson::Value* states = Array(entry, "states", true);
        if (states == nullptr)
            return false;
        for (rapidjson::SizeType i = 0; i < states->Size(); ++i)
        {
            Scope scope(*this, FormatToString(".states[%u]", i));
            const rapidjson::Value& stateEntry = (*states)[i];
            StateDescription& state = machine.states.emplace_back();
            core::string name;
            int32_t clip = -1;
            if (!Members(stateEntry, {"name", "clip", "speed", "loop", "behaviours"}) || !String(stateEntry, "name", name, true) ||
                !Clip(stateEntry, clip) || !Number(stateEntry, "speed", state.speed) || !Flag(stateEntry, "loop", state.loop))
                return false;
            // Names are unique within a layer only. Two layers may both have "Idle", since the
            // layer name is part of the path id.
            if (std::find(names.begin(), names.end(), name) != names.end())
                return Fail("name", FormatToString("another state of the layer is named '%s'", name.c_str()));
            names.push_back(name);
            state.nameID = Name(name);
            // State "Idle" of layer "Base" gets the hash of "Idle" as its name id and that of
            // "Base.Idle" as its path id.
            state.pathID = Name(layerName + "." + name);
            state.fullPathID = state.pathID;
            // Slot 0 holds the layer's own clip, or -1 for none. Each layer synchronized to this
            // one later appends a slot.
            state.clips = {clip};
            if (!Behaviours(stateEntry, state, layer))
                return false;
        }
        if (entry.HasMember("defaultState"))
        {
            const int32_t index = StateIndex(machine, names, entry, "defaultState");
            if (index < 0)
                return false;
            // Without the member, the description's initial default state stays.
            machine.defaultState = static_cast<uint32_t>(index);
        }
        const rapidjson::Value* transitions = Array(entry, "transitions", false);
        if (!m_Error.empty())
            return false;
        for (rapidjson::SizeType i = 0; transitions != nullptr && i < transitions->Size(); ++i)
        {
            Scope scope(*this, FormatToString(".transitions[%u]", i));
            if (!Transition((*transitions)[i], machine, names))
                return false;
        }
        // Layers has added this layer's description just before the call, so it is the last one.
        m_Description.layers.back().stateMachine = m_MachineOfLayer.back();
        return true;
    }

    // A layer playing an earlier layer's state machine with clips of its own: one more motion set.
    bool SynchronizedLayer(const rapidjson::Value& entry, uint32_t layer)
    {
        float source = 0.0f;
        if (!Number(entry, "synchronizedLayer", source))
            return false;
        const uint32_t owner = static_cast<uint32_t>(source);
        // A fraction does not survive the cast and back: 1.5 becomes 1 and is refused. Requiring
        // an earlier layer means its machine has been read already and a layer cannot follow
        // itself.
        if (source < 0.0f || source != static_cast<float>(owner) || owner >= layer)
            return Fail("synchronizedLayer", "names an earlier layer by its index");
        // The owner may itself be synchronized; its entry then already holds the index of the
        // machine it shares, so chains need no extra step.
        const uint32_t machineIndex = m_MachineOfLayer[owner];
        m_MachineOfLayer.push_back(machineIndex);
        StateMachineDescription& machine = m_Description.stateMachines[machineIndex];
        const std::vector<core::string>& names = m_StateNames[machineIndex];
        // Takes the next set index while the loop below gives each state one more slot. With a
        // count of 1, the new set is 1 and the clips of a state go from {3} to {3, -1}.
        const uint32_t motionSet = machine.motionSetCount++;
        for (StateDescription& state : machine.states)
            state.clips.push_back(-1);
        LayerDescription& description = m_Description.layers.back();
        description.stateMachine = machineIndex;
        description.motionSet = motionSet;
        if (!Flag(entry, "affectsTiming", description.syncedLayerAffectsTiming))
            return false;
        const rapidjson::Value* states = Array(entry, "states", false);
        if (!m_Error.empty())
            return false;
        for (rapidjson::SizeType i = 0; states != nullptr && i < states->Size(); ++i)
        {
            Scope scope(*this, FormatToString(".states[%u]", i));
            const rapidjson::Value& stateEntry = (*states)[i];
            int32_t clip = -1;
            // Only the clip can differ here; speed, loop, behaviours and transitions belong to the
            // layer that owns the machine.
            if (!Members(stateEntry, {"name", "clip"}))
                return false;
            const int32_t index = StateIndex(machine, names, stateEntry, "name");
            if (index < 0 || !Clip(stateEntry, clip))
                return false;
            // Writes into this layer's slot alone. States the layer does not list keep the -1
            // pushed above.
            machine.states[static_cast<size_t>(index)].clips[motionSet] = clip;
        }
        return true;
    }

    bool Layers(const rapidjson::Value& root)
    {
        const rapidjson::Value* layers = Array(root, "layers", true);
        if (layers == nullptr)
            return false;
        for (rapidjson::SizeType i = 0; i < layers->Size(); ++i)
        {
            Scope scope(*this, FormatToString(".layers[%u]", i));
            const rapidjson::Value& entry = (*layers)[i];
            // HasMember needs an object, so the type is tested first. An entry that is no object
            // counts as an own layer here, and Members then refuses it.
            const bool synchronized = entry.IsObject() && entry.HasMember("synchronizedLayer");
            const std::initializer_list<const char*> own = {"name", "weight", "blending", "states", "defaultState", "transitions"};
            const std::initializer_list<const char*> shared = {"name", "weight", "blending", "synchronizedLayer", "affectsTiming", "states"};
            LayerDescription& layer = m_Description.layers.emplace_back();
            // The weight of a layer that gives none; Number leaves it alone when the member is
            // absent.
            layer.defaultWeight = 1.0f;
            core::string name;
            if (!Members(entry, synchronized ? shared : own) || !String(entry, "name", name, true) || !Number(entry, "weight", layer.defaultWeight) ||
                !Choice(entry, "blending", kBlendingModes, layer.blendingMode, false))
                return false;
            // Called for its side effect: the layer's name goes into the string table, and the id
            // is not needed here.
            Name(name);
            if (!(synchronized ? SynchronizedLayer(entry, i) : OwnLayer(entry, name, i)))
                return false;
        }
        return true;
    }

    AuthoredReferenceResolver& m_Resolver;
    ControllerDescription m_Description;
    std::vector<std::vector<core::string>> m_StateNames; // per state machine
    // One entry per layer, while m_StateNames has one per machine. An own layer, one synchronized
    // to it and another own layer give {0, 0, 1}, so a layer index must be translated before names
    // are looked up.
    std::vector<uint32_t> m_MachineOfLayer;
    AnimatorController::TableOfStrings m_Names;
    dynamic_array<PPtr<AnimationClip>> m_Clips{kMemTempAlloc};
    mutable std::vector<StateBehaviours> m_Behaviours;
    core::string m_Path;
    core::string m_Field;
    core::string m_Error;
};
}

// Compiles the whole description before the controller gets any new content, so a faulty
// description leaves its constant and lists as they were.
bool BuildAnimatorController(AnimatorController& controller, const rapidjson::Value& description, AuthoredReferenceResolver& resolver,
                             core::string& field, core::string& error)
{
    ControllerCompiler compiler(resolver);
    if (!compiler.Compile(description))
    {
        field = compiler.Field();
        error = compiler.Error();
        return false;
    }
    // Wraps the controller's own allocator: the constant's memory comes from there, while the
    // wrapper adds up the size that SetController is given.
    MeasuringAllocator measuring(controller.GetAllocator());
    ControllerConstant* constant = BuildControllerConstant(compiler.Description(), measuring);
    if (constant == nullptr)
    {
        field = "controller";
        error = "the constant could not be allocated";
        return false;
    }
    controller.SetController(constant, static_cast<uint32_t>(measuring.GetSize()));
    compiler.FillTableOfStrings(controller.GetTableOfStrings());
    // The constant refers to clips by their position in this list, so the compiler's order must be
    // kept.
    controller.GetClipList().assign(compiler.Clips().begin(), compiler.Clips().end());
    // Emptied first because FillBehaviours appends and uses the list's length as the index of each
    // behaviour; old entries would shift the new indices.
    controller.GetStateMachineBehaviours().clear();
    compiler.FillBehaviours(controller.GetStateMachineBehaviourVectorDescription(), controller.GetStateMachineBehaviours());
    return true;
}
