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

    virtual bool HasHumanoidMotion() const = 0;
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

    // With a compiled muscle clip: whether it animates a humanoid slot. Without one the float
    // curves would be asked, through the human model's curve slot table, which this build does
    // not have yet: such a clip answers false.
    bool HasHumanoidMotion() const override;
    bool IsLegacyClip() const override { return m_Legacy; }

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

    // Record i of the array from curve i of the rotation curves; a curve with a key before time
    // 0 is reported once per clip (its times are shifted to start at 0).
    void CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& compressed) const;
    // The rotation curves become the records' curves, in order; records whose key counts do not
    // agree (values against times, slopes neither 4 nor 8 per key) are reported and left out.
    void DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed);
    // "MotionT.x" … "MotionQ.w" float curves of the Animator class become "RootT.x" … "RootQ.w".
    void RenameMotionCurvesToRoot();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
    // "m_MuscleClipSize" and "m_MuscleClip": a clip without a muscle clip gets a default one in
    // a block of the stored size reserved in its allocator, for writing as well as reading.
    template<typename TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);

    // The field renames of the stored form, registered when the class is initialised.
    static void InitializeClass();

    bool m_Legacy = false;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    float m_SampleRate = 60.0f;
    int32_t m_WrapMode = 0;
    AABB m_Bounds;
    bool m_HasGenericRootTransform = false;
    bool m_HasMotionFloatCurves = false;

private:
    template<typename TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);

    uint32_t m_MuscleClipSize = 0;
    zezazor::animation::ClipMuscleConstant* m_MuscleClip = nullptr;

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
