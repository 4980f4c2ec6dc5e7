#pragma once
// The compiled form of an animation clip, one blob in the clip's allocator: the curve data in a
// streamed, a dense and a constant part (Clip), the clip curve that animates each of the 200
// curve slots of the human model, every curve's value at the start and the stop, the additive
// reference pose, the root and feet motion summary and the loop, mirror and offset settings.
//
// Clip curves are numbered streamed curves first, then dense columns, then constant values; the
// index array, the value deltas, the reference pose and the clip's generic bindings all use that
// numbering.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include "Modules/Animation/zezazor/HumanPose.h"
#include "Modules/Animation/zezazor/MathTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"

class SafeBinaryRead;

namespace zezazor
{
namespace animation
{
using math::float3;
using math::xform;

// A curve's value at the clip's start and stop time.
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static constexpr const char* kSerializedTypeName = "ValueDelta";
    static constexpr bool kAllowTransferOptimization = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

// The key stream of the streamed curves as 32-bit words, and their number.
struct StreamedClip
{
    BlobArray<uint32_t> data;
    uint32_t curveCount = 0;

    static constexpr const char* kSerializedTypeName = "StreamedClip";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, data, "data");
        transfer.Transfer(curveCount, "curveCount");
    }
};

// m_FrameCount rows of m_CurveCount samples, row after row, frame 0 at m_BeginTime.
struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    BlobArray<float> m_SampleArray;

    static constexpr const char* kSerializedTypeName = "DenseClip";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferBlobArray(transfer, m_SampleArray, "m_SampleArray");
    }
};

// One value per constant curve.
struct ConstantClip
{
    BlobArray<float> data;

    static constexpr const char* kSerializedTypeName = "ConstantClip";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, data, "data");
    }
};

// A new one is empty: every count 0, every array null.
struct alignas(8) Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;

    static constexpr const char* kSerializedTypeName = "Clip";

    // Streamed, dense and constant curves together.
    uint32_t GetCurveCount() const { return m_StreamedClip.curveCount + m_DenseClip.m_CurveCount + m_ConstantClip.data.m_Count; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
    }
};

enum
{
    kClipCurveSlotCount = 200,
    // Slots 0 to 6 are the motion values, 7 to 13 the root values; the humanoid slots follow.
    kFirstHumanoidCurveSlot = 14,
};

struct alignas(16) ClipMuscleConstant
{
    human::HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kClipCurveSlotCount];
    BlobArray<ValueDelta> m_ValueArrayDelta;
    BlobArray<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    static constexpr const char* kSerializedTypeName = "ClipMuscleConstant";
    static constexpr int32_t kSerializedVersion = 3;

    ClipMuscleConstant()
    {
        for (int32_t& index : m_IndexArray)
            index = -1;
    }

    // Whether a humanoid slot (14 to 199) is animated.
    bool HasHumanoidCurves() const;
    // The most bytes the record's blob image can take: kClipMuscleConstantImageOverhead and the
    // elements of its arrays.
    size_t GetMostImageBytes() const;

    // The binary kinds always have version 3; the tolerant read upgrades older data: version 1
    // takes the loop-time setting from the loop-blend one, and data of version 2 or older had
    // three slots fewer before slot 51 (entries 48 to 196 move up by three).
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        constexpr bool kTolerant = std::is_same_v<TransferFunction, SafeBinaryRead>;
        transfer.SetVersion(kSerializedVersion);
        transfer.Transfer(m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(m_StartX, "m_StartX");
        transfer.Transfer(m_StopX, "m_StopX");
        transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
        transfer.Transfer(m_Clip, "m_Clip");
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferStaticArray(transfer, m_IndexArray, "m_IndexArray");
        TransferBlobArray(transfer, m_ValueArrayDelta, "m_ValueArrayDelta");
        TransferBlobArray(transfer, m_ValueArrayReferencePose, "m_ValueArrayReferencePose");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        if constexpr (kTolerant)
            if (transfer.IsVersionAtMost(1))
                m_LoopTime = m_LoopBlend;
        transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
        transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        transfer.Align();
        if constexpr (kTolerant)
            if (transfer.IsVersionAtMost(2))
                InsertThreeSlotsAt51();
    }

    // Entry k + 3 takes entry k for k from 196 down to 48; entries 48 to 50 keep their values.
    void InsertThreeSlotsAt51();
};

// The most bytes a muscle clip's blob image takes beyond its array elements: its two records and
// the alignment before each of its five arrays. The stored form holds every element in as many
// bytes as the image, so an image size above this and the bytes a stream has left cannot be the
// size of the record that follows.
constexpr size_t kClipMuscleConstantImageOverhead = sizeof(ClipMuscleConstant) + sizeof(Clip) + 5 * 16;

// The most curves a clip can have: its bindings name a curve by a 16-bit index.
constexpr uint32_t kMostClipCurves = 32767;

// Why a read muscle clip cannot be evaluated, as a phrase; empty when it can. Every array with
// entries has its data; the key stream, up to and including its closing frame (time +infinity),
// lies inside its words, and its keys name streamed curves; the sample array holds the dense
// curves' frames, and dense curves have a frame; the curves are no more than kMostClipCurves;
// the start and stop values (and the reference pose, when there is one) hold one entry per
// curve; every curve slot names a curve or none (-1).
core::string FindClipMuscleConstantFault(const ClipMuscleConstant& constant);
}
}
