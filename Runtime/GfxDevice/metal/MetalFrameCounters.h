#pragma once
// The Metal backend's frame stamps, process-wide: the submitted-frame counter (1 at start-up,
// one more after each frame's commit) and the completed-frame index (0 at start-up, written by
// each frame's completion handler with the counter it was submitted at). A resource stamped with
// the counter N is no longer read by the GPU once the completed-frame index exceeds N.
//
// The completion handlers run on the GPU's thread: both words are atomics, written with release
// and read with acquire, so a stamp read on the device thread is never torn and a completion seen
// there comes with the GPU's writes before it.
#include <cstdint>

int32_t GetMetalSubmittedFrame();
int32_t GetMetalCompletedFrame();
// After a frame's commit; returns the new counter.
int32_t AdvanceMetalSubmittedFrame();
// The completion handler of the frame submitted at counter frame.
void StoreMetalCompletedFrame(int32_t frame);
// Whether the GPU is done with a resource stamped with the counter stamp.
inline bool IsMetalFrameStampCompleted(int32_t stamp)
{
    return stamp < GetMetalCompletedFrame();
}
// Tests: the counters as given (a fresh process has 1 and 0).
void SetMetalFrameCountersForTests(int32_t submitted, int32_t completed);
