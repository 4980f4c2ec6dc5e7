/*
 * Loads, stores and releases animation clips. One templated Transfer visits the fields in a fixed
 * order for readers and writers alike, upgrades older data on the tolerant read, and ends a read
 * by checking the muscle clip and its bindings. The muscle clip record lives in the clip's block
 * allocator, so it is released by resetting that allocator and never deleted on its own. Users and
 * dependants are told before the links or the memory they rely on go away. The last part registers
 * the module's classes.
 */
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorOverrideController.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/AnimationModuleRegistration.h"
#include "Modules/Animation/Constraints/ConstraintManager.h"
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/FaultFinder.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/InternalCallsAnimation.gen.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

using zezazor::animation::ClipMuscleConstant;
using zezazor::animation::kClipMuscleConstantImageOverhead;

VZ_DEFINE_OBJECT_CLASS(Motion)
VZ_DEFINE_OBJECT_CLASS(AnimationClip)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

MessageIdentifier kDidModifyMotion("OnDidModifyMotion", MessageIdentifier::kNativeReceiversOnly);
MessageIdentifier kDidDeleteMotion("OnDidDeleteMotion", MessageIdentifier::kNativeReceiversOnly, &AnimationClip::GetClassTypeStatic());
MessageIdentifier kDidChangeMotionEvents("OnDidChangeMotionEvents", MessageIdentifier::kNativeReceiversOnly, &AnimationClip::GetClassTypeStatic());

namespace
{
// Meta flags of the clip's fields: 0x1 on its arrays, 0x10 on four of its flags.
constexpr int32_t kArrayMetaFlags = kMetaInternalNode;
constexpr int32_t kFlagMetaFlags = 0x10;

// An array field aligned after its elements, the alignment marked on its "Array" node.
template<typename Container>
struct AlignedArray
{
    // A reference, so a read fills the clip's own list and nothing is copied back.
    Container& elements;
};

// Whether the field a reader just visited was stored.
template<typename TransferFunction>
bool LastFieldWasStored(TransferFunction& transfer)
{
    // The query is picked at compile time from what the transfer type offers. A type with neither
    // query counts as having found the field.
    if constexpr (requires { transfer.LastFieldWasRead(); })
        return transfer.LastFieldWasRead();
    else if constexpr (requires { transfer.LastMemberFound(); })
        return transfer.LastMemberFound();
    else
        return true;
}

struct MotionCurveRename
{
    const char* from;
    const char* to;
};
// Whole attribute names are compared, and no new name is also an old one, so a second pass over
// renamed curves changes nothing.
const MotionCurveRename kMotionCurveRenames[] = {
    {"MotionT.x", "RootT.x"},
    {"MotionT.y", "RootT.y"},
    {"MotionT.z", "RootT.z"},
    {"MotionQ.x", "RootQ.x"},
    {"MotionQ.y", "RootQ.y"},
    {"MotionQ.z", "RootQ.z"},
    {"MotionQ.w", "RootQ.w"},
};
}

// Gives the wrapper the type string of a vector, so the wrapper itself does not show in the stored
// type. The alignment belongs to the field, after its last element.
template<typename Container>
struct SerializeTraits<AlignedArray<Container>> : serialize_detail::ArrayTraitsBase<typename SerializeContainer<Container>::value_type>
{
    static const char* GetTypeString() { return kCommonString.vector; }
    template<typename TransferFunction>
    static void Transfer(AlignedArray<Container>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.elements);
        transfer.Align();
    }
};

namespace
{
template<typename TransferFunction, typename Container>
void TransferAlignedArray(TransferFunction& transfer, Container& elements, const char* name)
{
    AlignedArray<Container> array{elements};
    transfer.Transfer(array, name, kArrayMetaFlags);
}
}

AnimationClip::AnimationClip(MemLabelId label)
    : Motion(label)
    , m_Allocator(kAllocatorBlockSize, label)
{
}

AnimationClip::~AnimationClip()
{
    // Runs while the allocator and the binding arrays are still alive, since members are destroyed
    // after this body. After a Teardown the dependent list is already empty, so the notification
    // inside reaches nobody.
    ClearMuscleClip();
}

void Motion::Teardown()
{
    // Once the user list is cleared, messages sent through this motion reach no one, so a derived
    // class must send its last message before calling this.
    m_UserList.Clear();
    m_DependentList.NotifyDestroyedAndClear();
}

void NotifyMotionUsers(Motion& motion, const MessageIdentifier& message)
{
    motion.GetUserList().SendMessage(message);
}

void NotifyMotionUsers(Motion& motion, const MessageIdentifier& message, const MessageData& data)
{
    motion.GetUserList().SendMessage(message, data);
}

void AnimationClip::Teardown()
{
    // Has to come before the base teardown, which unlinks the users that should hear it. The
    // pointer is passed as Object*, so a receiver must read it back as that type.
    NotifyMotionUsers(*this, kDidDeleteMotion, MessageData(kDidDeleteMotion.parameterType, static_cast<Object*>(this)));
    Motion::Teardown();
}

// Only stores the two values: a record installed earlier keeps its blocks until the allocator is
// reset. With size 0 the record is hidden from GetMuscleClip but still returned by
// GetMuscleClipRecord.
void AnimationClip::SetMuscleClip(ClipMuscleConstant* muscleClip, uint32_t size)
{
    m_MuscleClip = muscleClip;
    m_MuscleClipSize = size;
}

void AnimationClip::ClearMuscleClip()
{
    // Dependants must let go of the compiled data first, because the reset below frees the blocks
    // their pointers may lead into.
    GetDependentList().Notify(kAnimationDependentDataReleased);
    m_Allocator.Reset();
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipBindingConstant.genericBindings.free_storage();
    m_ClipBindingConstant.pptrCurveMapping.free_storage();
}

void AnimationClip::CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& compressed) const
{
    compressed.resize_initialized(m_RotationCurves.size());
    bool logged = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const RotationCurve& curve = m_RotationCurves[i];
        CompressedAnimationCurve::CompressQuatCurve(compressed[i], curve);
        // Only the first key is tested, with a small tolerance: a key at -0.000005 passes, one at
        // -0.5 is logged. The curve is compressed either way, and later curves are no longer
        // tested once one has been logged.
        if (!logged && curve.curve.GetKeyCount() > 0 && curve.curve.GetKey(0).time < -0.00001f)
        {
            VZ_REPORT_OBJECT(kModeLog,
                             GetInstanceID(),
                             "Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative time keys are "
                             "not supported in compressed animation clips!",
                             GetName());
            logged = true;
        }
    }
}

void AnimationClip::DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed)
{
    m_RotationCurves.clear();
    m_RotationCurves.reserve(compressed.size());
    for (const CompressedAnimationCurve& record : compressed)
    {
        // Decompression sizes the keys by the time items and reads one value and four or eight
        // slopes per key: a record whose counts disagree would play keys made up of zeros.
        const uint64_t keys = record.m_Times.m_NumItems;
        // The counts are widened to 64 bits so that the products cannot wrap: in 32 bits,
        // 0x20000000 keys times 8 would give 0 and match a record without slopes. For example, 3
        // keys need 3 values and either 12 or 24 slopes.
        const uint64_t slopes = record.m_Slopes.m_NumItems;
        if (record.m_Values.m_NumItems != keys || (slopes != keys * 4 && slopes != keys * 8))
        {
            VZ_REPORT_OBJECT(
                kModeError,
                GetInstanceID(),
                "Animation Clip '%s': the compressed rotation curve of '%s' is dropped, its counts do not match (%u times, %u values, %u slopes)",
                GetName(),
                record.m_Path.c_str(),
                record.m_Times.m_NumItems,
                record.m_Values.m_NumItems,
                record.m_Slopes.m_NumItems);
            // Skipping adds no empty curve, so the curves after a dropped record move down one
            // place and their indices no longer match the records'.
            continue;
        }
        CompressedAnimationCurve::DecompressQuatCurve(record, m_RotationCurves.emplace_back());
    }
}

void AnimationClip::RenameMotionCurvesToRoot()
{
    for (FloatCurve& curve : m_FloatCurves)
    {
        // The class is tested as well as the name, because another component may have an attribute
        // of the same name. A curve without a class is left alone.
        if (curve.classID == nullptr || curve.classID->classID != kAnimatorClassID)
            continue;
        for (const MotionCurveRename& rename : kMotionCurveRenames)
            if (std::strcmp(curve.attribute.c_str(), rename.from) == 0)
            {
                curve.attribute.assign(rename.to);
                break;
            }
    }
}

template<typename TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    dynamic_array<RotationCurve> noRotationCurves(kMemTempAlloc);
    dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
    // Both fields are visited in either form, so the stored layout does not depend on the flag.
    // Here the compressed array is empty on a write, and whatever a read finds in it is discarded.
    if (!m_Compressed)
    {
        TransferAlignedArray(transfer, m_RotationCurves, "m_RotationCurves");
        TransferAlignedArray(transfer, compressed, "m_CompressedRotationCurves");
        return;
    }
    // A write stores an empty list here and a read throws away what it finds, so m_RotationCurves
    // keeps its old content until the decompression replaces it.
    TransferAlignedArray(transfer, noRotationCurves, "m_RotationCurves");
    // With this flag the compressed field is not visited at all: a write stores no rotation curves
    // for the clip, and a read leaves the present ones as they are.
    if ((transfer.GetFlags() & kTransferSkipCompressedRotationCurves) != 0)
        return;
    if constexpr (TransferFunction::IsWriting())
        CompressRotationCurves(compressed);
    TransferAlignedArray(transfer, compressed, "m_CompressedRotationCurves");
    // Decompression begins by clearing the rotation curves, so running it for a field that was
    // absent would empty the list the clip already has.
    if constexpr (TransferFunction::IsReading())
        if (LastFieldWasStored(transfer))
            DecompressRotationCurves(compressed);
}

template<typename TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    // The size comes before the record because the reservation below depends on it.
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if (m_MuscleClip == nullptr)
    {
        // The stored size is reserved, so that the record's blob lies in one block: by a writer
        // as it is, by a binary or tolerant read when what the stream has left can back it; a
        // text read has no stream to bound it and reserves none.
        size_t mostReserved = TransferFunction::IsReading() ? 0 : SIZE_MAX;
        if constexpr (requires { transfer.GetCachedReader(); })
            mostReserved = transfer.GetCachedReader().GetBytesLeftInWindow() + kClipMuscleConstantImageOverhead;
        // A size of 0 or one above the limit is no error at this point: the record is simply
        // created without a reservation. With 1000 bytes left in the stream, a read reserves at
        // most 1000 plus the image overhead.
        if (m_MuscleClipSize != 0 && m_MuscleClipSize <= mostReserved)
            m_Allocator.Reserve(m_MuscleClipSize);
        m_MuscleClip = NewBlobRecord<ClipMuscleConstant>(m_Allocator, 16);
    }
    void* outer = transfer.GetUserData();
    // While the record is transferred, the user data carries the clip's allocator. The cast to the
    // base comes before the conversion to void*, since a base pointer may differ from the derived
    // one and the receiver sees only an untyped address. The outer value is put back for the
    // fields that follow.
    transfer.SetUserData(static_cast<RuntimeBaseAllocator*>(&m_Allocator));
    transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
    transfer.SetUserData(outer);
    // The record was read whatever its size said, so that the fields after it stay where they
    // are; a size larger than the record's image can be reports no muscle clip.
    if constexpr (TransferFunction::IsReading())
        if (m_MuscleClipSize > m_MuscleClip->GetMostImageBytes())
        {
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Animation Clip '%s': the stored muscle clip size (%u bytes) is larger than its record can take (%zu bytes); the muscle "
                             "clip is dropped",
                             GetName(),
                             m_MuscleClipSize,
                             m_MuscleClip->GetMostImageBytes());
            // Size 0 is enough to drop the clip: GetMuscleClip then answers null, while the record
            // stays in the allocator.
            m_MuscleClipSize = 0;
        }
}

template<typename TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    Super::Transfer(transfer);
    // A reference remap needs no plain values and no alignment. A new field that holds a reference
    // must be added to this list as well as to the full one below, or its references will not be
    // remapped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Only these hold references.
        transfer.Transfer(m_FloatCurves, "m_FloatCurves", kArrayMetaFlags);
        transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kArrayMetaFlags);
        transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
        transfer.Transfer(m_Events, "m_Events", kArrayMetaFlags);
        return;
    }
    transfer.Transfer(m_Legacy, "m_Legacy");
    // Must be transferred before the rotation curves, whose transfer branches on it.
    transfer.Transfer(m_Compressed, "m_Compressed", kFlagMetaFlags);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kFlagMetaFlags);
    // Pads after the three flags so that the arrays start aligned. Moving, adding or removing a
    // field here changes the stored layout.
    transfer.Align();
    TransferRotationCurves(transfer);
    TransferAlignedArray(transfer, m_EulerCurves, "m_EulerCurves");
    TransferAlignedArray(transfer, m_PositionCurves, "m_PositionCurves");
    TransferAlignedArray(transfer, m_ScaleCurves, "m_ScaleCurves");
    TransferAlignedArray(transfer, m_FloatCurves, "m_FloatCurves");
    TransferAlignedArray(transfer, m_PPtrCurves, "m_PPtrCurves");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Placed after the float curves because the rename edits them in the list just read. Only
        // the tolerant read does these upgrades; the other transfers take the data as current.
        if (transfer.IsVersionAtMost(4) && !HasHumanoidMotion())
            RenameMotionCurvesToRoot();
        if (transfer.IsVersionAtMost(5))
        {
            // Starts at 1 so that an absent field makes the clip legacy. The result replaces the
            // m_Legacy transferred above: a stored 2 gives false.
            int32_t animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }
    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_HasGenericRootTransform, "m_HasGenericRootTransform", kFlagMetaFlags);
    transfer.Transfer(m_HasMotionFloatCurves, "m_HasMotionFloatCurves", kFlagMetaFlags);
    transfer.Align();
    TransferAlignedArray(transfer, m_Events, "m_Events");
    if constexpr (TransferFunction::IsReading())
    {
        // Runs last because it compares the muscle clip with the bindings, which are read after
        // it. A refused clip loses its bindings here, so the report that follows finds none to
        // complain about.
        RefuseUnsoundMuscleClip(transfer);
        ReportMisfitCustomBindings();
    }
}

void AnimationClip::ReportMisfitCustomBindings() const
{
    // Without the cache there is nothing to check against, and loading a clip does not create it;
    // such a clip goes unreported.
    if (!IsGenericAnimationBindingCacheCreated())
        return;
    const GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    const dynamic_array<GenericBinding>& bindings = m_ClipBindingConstant.genericBindings;
    for (size_t i = 0; i < bindings.size(); ++i)
        if (const ClassType* animated = cache.FindCustomBindingMisfit(bindings[i]))
        {
            // This only reports: the binding stays in the list, so the indices of the others do
            // not shift.
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Animation Clip '%s': binding %zu binds nothing, its class ID %d is not a %s, the class its custom binding %u animates",
                             GetName(),
                             i,
                             bindings[i].typeID,
                             animated->className,
                             unsigned(bindings[i].customType));
        }
}

template<typename TransferFunction>
void AnimationClip::RefuseUnsoundMuscleClip(TransferFunction& transfer)
{
    const ClipMuscleConstant* muscleClip = GetMuscleClip();
    if (muscleClip == nullptr)
        return;
    // The order of the checks matters. A record whose counts reach beyond its data is not examined
    // further, and the curve count used for the bindings is taken only from a record that passed
    // the first check.
    core::string fault = zezazor::ReadPastItsData(transfer) ? core::string("its stored counts reach beyond its data")
                                                            : zezazor::animation::FindClipMuscleConstantFault(*muscleClip);
    if (fault.empty())
        fault = FindClipBindingFault(m_ClipBindingConstant.genericBindings, zezazor::animation::GetClipCurveCount(*muscleClip));
    if (fault.empty())
        return;
    VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "The animation clip '%s' cannot be loaded: %s.", GetName(), fault.c_str());
    // The refused record's blocks stay in the allocator until the clip releases it, as a read
    // into an existing muscle clip leaves its old blocks.
    m_MuscleClip = NewBlobRecord<ClipMuscleConstant>(m_Allocator, 16);
    // A default record with size 0 keeps GetMuscleClipRecord non-null while GetMuscleClip answers
    // null, so the clip counts as having no valid muscle clip.
    m_MuscleClipSize = 0;
    m_ClipBindingConstant.genericBindings.clear();
    m_ClipBindingConstant.pptrCurveMapping.clear();
}

// Every kind, so that stored forms of other versions can be written around the clip's fields.
template void AnimationClip::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void AnimationClip::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void AnimationClip::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void AnimationClip::Transfer<TypeTreeGenerator>(TypeTreeGenerator&);
template void AnimationClip::Transfer<SafeBinaryRead>(SafeBinaryRead&);
template void AnimationClip::Transfer<JSONRead>(JSONRead&);
// Transfer is defined in this source file, so callers elsewhere can link only to the kinds
// instantiated here; a new kind of transfer needs its own line.
template void AnimationClip::Transfer<JSONWrite>(JSONWrite&);

void AnimationClip::InitializeClass()
{
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void Motion::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Motion>(row, true));
}

void AnimationClip::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<AnimationClip>(row, false);
    // The field renames are hooked in as the class's initialiser, so they are registered with the
    // class and not by the transfer.
    registration.initializeClass = &AnimationClip::InitializeClass;
    RegisterClassType(registration);
}

namespace
{
// Each row pairs a class name with the function that registers it. The length is taken from the
// array, so a new class needs only a row.
const ClassBinding kAnimationClasses[] = {
    {"Motion", &Motion::RegisterClass},
    {"AnimationClip", &AnimationClip::RegisterClass},
    {"Avatar", &Avatar::RegisterClass},
    {"RuntimeAnimatorController", &RuntimeAnimatorController::RegisterClass},
    {"AnimatorController", &AnimatorController::RegisterClass},
    {"AnimatorOverrideController", &AnimatorOverrideController::RegisterClass},
    {"Animator", &Animator::RegisterClass},
};
}

void RegisterAnimationLibrary()
{
    // Passes on function pointers only; each RegisterClass gets its ClassRegistration row from
    // whoever calls it.
    AddClassBindings(kAnimationClasses, std::size(kAnimationClasses));
    AddAnimationModuleBindings();
    AddAnimatorComponentBindings();
    RegisterConstraintManager();
}
