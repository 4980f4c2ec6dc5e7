#pragma once
// The animation clip asset in its stored form: the editable curve lists (rotation curves stored
// compressed when the clip says so), the sample rate, wrap mode and bounds, the compiled muscle
// clip in the clip's own block allocator, the binding constant and the events; and Motion, the
// base of clips.
//
// Stored as "AnimationClip" version 6. Older data is upgraded by the tolerant read: a stored
// "m_UseCompression" is read as "m_Compressed"; up to version 4 a clip without humanoid motion
// renames its Animator float curves "MotionT.*"/"MotionQ.*" to "RootT.*"/"RootQ.*"; up to
// version 5 the clip is legacy exactly when its stored "m_AnimationType" (1 when absent) is 1.
#include <cstdint>
#include <utility>
#include "Modules/Animation/AnimationClipBindingConstant.h"
#include "Modules/Animation/AnimationDependentList.h"
#include "Modules/Animation/AnimationCurveRecords.h"
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

// The base of everything an animator plays. Its stored fields are the named object's. It keeps
// two links to the objects that use it: the two-way user list (animators and controllers link
// themselves into it and receive its messages) and the dependent list of objects that cache data
// derived from it.
class Motion : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(Motion, NamedObject)

    explicit Motion(MemLabelId label)
        : NamedObject(label)
        , m_UserList(this, kMemDynamicArray)
    {
    }

    // Unlinks every user, then empties the dependent list, telling each dependant of the
    // destruction.
    void Teardown() override;

    // Seconds from the start to the stop of the motion.
    virtual float GetClipLength() const = 0;
    // Radians per second about the vertical axis, and metres per second, of the root.
    virtual float GetMeanAngularSpeed() const = 0;
    virtual Vector3f GetMeanVelocity() const = 0;
    // The mean speed raised for turning: (1 + (angular speed / 2)²) × speed.
    virtual float GetSpeedWithTurning() const = 0;
    virtual bool HasHumanoidMotion() const = 0;
    virtual bool LoopsTime() const = 0;
    // The instance IDs of the clips the motion plays.
    virtual dynamic_array<InstanceID> CollectClipIDs() const = 0;
    virtual bool IsLegacyClip() const = 0;

    // Links another object's user list with the motion's (both sides).
    void AddUser(UserList& user) { m_UserList.AddUser(user); }
    UserList& GetUserList() { return m_UserList; }
    AnimationDependentList& GetDependentList() { return m_DependentList; }

private:
    AnimationDependentList m_DependentList;
    UserList m_UserList;
};

// Sends the message (with the data as its parameter) to every object linked in the motion's user
// list, the last link first.
void NotifyMotionUsers(Motion& motion, const MessageIdentifier& message);
void NotifyMotionUsers(Motion& motion, const MessageIdentifier& message, const MessageData& data);

class AnimationClip;
struct AnimationSetBindings;

// The authoring settings of a clip, copied into its muscle clip when it is built (the fields
// after the reference-pose ones carry the muscle clip's names). No transfer of the clip stores
// them; the data builder reads them from authored content.
struct AnimationClipSettings
{
    static constexpr const char* kSerializedTypeName = "AnimationClipSettings";

    PPtr<AnimationClip> m_ReferencePoseClip;
    float m_ReferencePoseTime = 0.0f;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_HasReferencePose = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;
    bool m_Mirror = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The span of one clip played in a frame, for firing its events: the new and the previous time
// (seconds), what each event is handed (the state's and the clip's information), the playback
// speed (only its sign counts) and whether an event at time 0 fires on the last wrap.
struct AnimationClipEventRange
{
    float time = 0.0f;
    float previousTime = 0.0f;
    const void* stateInfo = nullptr;
    const void* clipInfo = nullptr;
    float speed = 1.0f;
    bool fireEventsAtTimeZeroOnLastWrap = false;
};

// Where a fired event goes, with the target and the range's information.
typedef void (*AnimationEventDispatch)(const AnimationEvent& event, Object* target, const AnimationClipEventRange& range, void* userData);

class AnimationClip : public Motion
{
    VZ_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int32_t kSerializedVersion = 6;
    static constexpr size_t kAllocatorBlockSize = 4096;

    template<typename T>
    using CurveArray = dynamic_array<T, 16>;

    explicit AnimationClip(MemLabelId label);
    ~AnimationClip() override;
    // Sends "OnDidDeleteMotion" with the clip to its users, then the motion's teardown.
    void Teardown() override;

    // Tells the users the clip changed; the range is computed again when next asked.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Tells the users when the name changes.
    void SetName(const char* name) override;

    // The motion queries read the muscle clip record (also the default one of a clip with
    // nothing to compile) and answer 0 or false without one.
    float GetClipLength() const override;
    float GetMeanAngularSpeed() const override;
    Vector3f GetMeanVelocity() const override;
    float GetSpeedWithTurning() const override;
    // With a muscle clip record: whether it animates a humanoid slot; without one, whether an
    // Animator float curve names a humanoid channel.
    bool HasHumanoidMotion() const override;
    bool LoopsTime() const override;
    dynamic_array<InstanceID> CollectClipIDs() const override;
    bool IsLegacyClip() const override { return m_Legacy; }

    // Builds the muscle clip when there is no record yet.
    AnimationClip& EnsureMuscleClip();
    // Compiles the curve lists into the muscle clip (none for a legacy clip): curves without a
    // class are reported and left out; a clip with no curve and no event gets a default record
    // of size 0. The settings, the start and stop values and the reference pose follow.
    void BuildMuscleClip();
    // Destroys every curve (the events stay) and marks the clip modified, its muscle clip cleared.
    void ClearCurves();
    // Optionally clears the muscle clip; tells the users and forgets the range.
    void MarkModified(bool clearMuscleClip);
    // The time span of the muscle clip widened by every curve's keys (an object curve's last
    // key by one frame) and the events; (0, 1) when nothing gives one. Cached.
    std::pair<float, float> GetRange();

    void AddRotationCurve(const QuaternionCurve& curve, const core::string& path);
    void AddPositionCurve(const Vector3Curve& curve, const core::string& path);
    void AddScaleCurve(const Vector3Curve& curve, const core::string& path);
    void AddFloatCurve(const AnimationCurve& curve, const core::string& path, const ClassType* type, const core::string& attribute,
                       PPtr<MonoScript> script);
    void AddPPtrCurve(const dynamic_array<PPtrKeyframe>& keys, const core::string& path, const ClassType* type, const core::string& attribute,
                      PPtr<MonoScript> script);

    // Fires, in list order, the events whose times were crossed from the previous to the new
    // time of the range, on every wrap of a looping clip, in either direction.
    void FireEventsInRange(const AnimationClipEventRange& range, Object* target, AnimationEventDispatch dispatch, void* userData) const;

    // The additive reference pose of muscleClip (one value per curve, from allocator): the
    // reference clip evaluated at time, copied to the curves the two clips bind alike (bindings
    // over the pair [clip, reference]); rotations of one kind copy, Euler and quaternion values
    // convert into the clip's kind, Euler values in degrees.
    static void BuildReferencePose(zezazor::animation::ClipMuscleConstant& muscleClip,
                                   const zezazor::animation::ClipMuscleConstant& referenceMuscleClip, const AnimationSetBindings& bindings,
                                   RuntimeBaseAllocator& allocator, float time);

    // The compiled muscle clip, null when there is none or its size is 0 (a default record).
    zezazor::animation::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr; }
    bool HasValidMuscleClip() const { return GetMuscleClip() != nullptr; }
    zezazor::animation::ClipMuscleConstant* GetMuscleClipRecord() const { return m_MuscleClip; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    // Installs a muscle clip that lives in GetAllocator(), with the byte size of its blob image.
    void SetMuscleClip(zezazor::animation::ClipMuscleConstant* muscleClip, uint32_t size);
    // Frees every block of the clip's allocator: no muscle clip, size 0, no bindings. The
    // dependants hear first that the compiled data is released.
    void ClearMuscleClip();
    zezazor::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    // Record i of the array from curve i of the rotation curves; a curve whose first key lies
    // before time -0.00001 is logged, once per call.
    void CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& compressed) const;
    // The rotation curves become the records' curves, in order; records whose key counts do not
    // agree (values against times, slopes neither 4 nor 8 per key) are reported and left out.
    void DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed);
    // "MotionT.x" … "MotionQ.w" float curves of the Animator class become "RootT.x" … "RootQ.w".
    void RenameMotionCurvesToRoot();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
    // "m_MuscleClipSize" and "m_MuscleClip": a clip without a muscle clip gets a default one in
    // a block of the stored size reserved in its allocator, for writing as well as reading (a
    // read reserves only a size the rest of its stream can back). A read size larger than the
    // record read can take is reported, and the clip then has no muscle clip.
    template<typename TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    // After a read: a muscle clip whose indices or counts leave its own arrays, or whose bindings
    // do not fit its curves, is reported, naming the clip, and replaced by a default record of
    // size 0 with no bindings, so that the clip plays nothing.
    template<typename TransferFunction>
    void RefuseUnsoundMuscleClip(TransferFunction& transfer);
    // After a read: each binding whose class its custom binding does not animate (so that it
    // binds nothing) is reported, naming the clip.
    void ReportMisfitCustomBindings() const;

    // The field renames of the stored form, registered when the class is initialised.
    static void InitializeClass();

    bool m_Legacy = false;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    float m_SampleRate = 60.0f;
    int32_t m_WrapMode = 0;
    AABB m_Bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    bool m_HasGenericRootTransform = false;
    bool m_HasMotionFloatCurves = false;
    AnimationClipSettings m_AnimationClipSettings;

private:
    // Copies the settings into the muscle clip, computes its start and stop values and, when
    // the settings ask for one, its additive reference pose from the reference clip.
    void ApplyClipSettings(zezazor::animation::ClipMuscleConstant& muscleClip);
    void ResetCachedRange();

    template<typename TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);

    uint32_t m_MuscleClipSize = 0;
    zezazor::animation::ClipMuscleConstant* m_MuscleClip = nullptr;
    // (+infinity, -infinity): not computed.
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};

public:
    // Destroyed in the reverse of this order: bindings, events, the curve lists from the last to
    // the first, then the allocator.
    zezazor::memory::ChainedAllocator m_Allocator;
    CurveArray<RotationCurve> m_RotationCurves{kMemAnimation};
    CurveArray<VectorCurve> m_EulerCurves{kMemAnimation};
    CurveArray<VectorCurve> m_PositionCurves{kMemAnimation};
    CurveArray<VectorCurve> m_ScaleCurves{kMemAnimation};
    CurveArray<FloatCurve> m_FloatCurves{kMemAnimation};
    CurveArray<PPtrCurve> m_PPtrCurves{kMemAnimation};
    dynamic_array<AnimationEvent> m_Events{kMemAnimation};
    AnimationClipBindingConstant m_ClipBindingConstant;
};

// The messages about a clip's compiled data: a clip was loaded, modified or renamed (no
// parameter); a clip is destroyed and its events changed (the clip as parameter).
extern MessageIdentifier kDidModifyMotion;
extern MessageIdentifier kDidDeleteMotion;
extern MessageIdentifier kDidChangeMotionEvents;

template<typename TransferFunction>
void AnimationClipSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ReferencePoseClip, "m_ReferencePoseClip");
    transfer.Transfer(m_ReferencePoseTime, "m_ReferencePoseTime");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_HasReferencePose, "m_HasReferencePose");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
}
