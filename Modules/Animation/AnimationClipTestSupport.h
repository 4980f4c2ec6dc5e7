#pragma once
// Test helpers of the clip's stored form: the references a remapping pass hands out.
#include <vector>
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

namespace animation_test
{
// Records every reference in visiting order and answers it moved by shift.
struct RecordingIDFunctor : GenerateIDFunctor
{
    explicit RecordingIDFunctor(InstanceID inShift = 0)
        : shift(inShift)
    {
    }
    InstanceID GenerateInstanceID(InstanceID id, int32_t) override
    {
        seen.push_back(id);
        return id + shift;
    }

    InstanceID shift;
    std::vector<InstanceID> seen;
};

// The references remapping visits in value, in order; with a shift they are written back moved.
template<typename T>
std::vector<InstanceID> RemappedReferences(T& value, InstanceID shift = 0)
{
    RecordingIDFunctor recorder(shift);
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, shift != 0);
    remap.SetGenerateIDFunctor(&recorder);
    remap.Transfer(value, "Base");
    return recorder.seen;
}
}
