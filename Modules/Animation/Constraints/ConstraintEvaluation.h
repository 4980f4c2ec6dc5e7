#pragma once
// The parallel evaluation of one batch of constraint records: for each record, new local
// position, rotation and scale values of its constrained transform, written into the batch's own
// output arrays (the manager writes them into the hierarchies once the job is done). The job only
// reads the hierarchies of sources and targets.
#include <cstdint>
#include "Modules/Animation/Constraints/ConstraintJobData.h"
#include "Runtime/Jobs/JobRanges.h"

struct alignas(16) ConstraintResult
{
    ConstraintVector position = ConstraintVector(0.0f, 0.0f, 0.0f, 0.0f);
    ConstraintVector rotation = ConstraintVector(0.0f, 0.0f, 0.0f, 1.0f);
    ConstraintVector scale = ConstraintVector(1.0f, 1.0f, 1.0f, 1.0f);
};

// Bits of a record's write mask.
enum ConstraintWriteBits : int32_t
{
    kConstraintWritePosition = 1,
    kConstraintWriteRotation = 2,
    kConstraintWriteScale = 4,
};

struct ConstraintJobBatch
{
    static constexpr int32_t kMaxRanges = 16;

    JobRange ranges[kMaxRanges];
    int32_t rangeCount = 0;
    dynamic_array<ConstraintJobData, 16> records{kMemDynamicArray};
    dynamic_array<ConstraintResult> localResults{kMemDynamicArray};
    dynamic_array<int32_t> writeMasks{kMemDynamicArray};

    // Sizes the outputs to the records (position 0, rotation identity, scale 1, nothing to
    // write) and splits the records into at most 16 ranges of at least one record.
    void PrepareOutputs();
};

// Evaluates the records of one range, in index order; nothing for an empty range.
void EvaluateConstraintsJob(ConstraintJobBatch* batch, unsigned rangeIndex);
// One record into its result and write mask.
void EvaluateConstraintRecord(const ConstraintJobData& record, ConstraintResult& result, int32_t& writeMask);
// The same on plain floats with exact reciprocals and square roots: the reference of the above.
void EvaluateConstraintRecordScalar(const ConstraintJobData& record, ConstraintResult& result, int32_t& writeMask);

// The shortest-arc rotation turning direction from into direction to (x, y, z, w). A zero
// direction gives a non-finite result, which the callers' final normalisation turns into the
// identity; opposite directions give a half turn about an axis perpendicular to from.
ConstraintVector ConstraintFromToRotation(const ConstraintVector& from, const ConstraintVector& to);
