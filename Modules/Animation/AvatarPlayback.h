#pragma once
// The frame store of an Animator's recorder: per recorded frame a copy of the avatar memory, a
// copy of the controller memory (or none) and the recording time, kept as a ring of a fixed
// number of frames or as a growing list. Playing back picks the frame for a time and hands out its
// copies. The copies belong to the store's own allocator.
#include <cstdint>
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace zezazor
{
namespace human
{
struct AvatarMemory;
}
namespace animation
{
struct ControllerMemory;
}
}

struct AvatarPlaybackFrame
{
    zezazor::human::AvatarMemory* m_AvatarMemory = nullptr;
    zezazor::animation::ControllerMemory* m_ControllerMemory = nullptr;
    float m_Time = 0.0f;
};

class AvatarPlayback
{
public:
    explicit AvatarPlayback(MemLabelId label);
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;
    virtual ~AvatarPlayback();

    // Sets a recording up: empty, then frameLimit above 0 keeps that many frames as a ring
    // (its slots made at once), 0 keeps every frame. -1 stands for no recording set up.
    void SetFrameLimit(int32_t frameLimit);
    // Appends a frame deltaTime after the cursor frame (the first frame is at time 0); a full
    // ring drops its oldest frame. Without a recording set up it warns and records nothing.
    void RecordFrame(float deltaTime, const zezazor::human::AvatarMemory& avatarMemory, const zezazor::animation::ControllerMemory* controllerMemory);
    // The frame for time (the last one recorded at or before it, the first when time is earlier,
    // the latest when it is later) becomes the cursor; its copies are handed out and its time
    // returned. An empty store answers 0 and leaves the outputs alone.
    float PlayFrame(float time, zezazor::human::AvatarMemory*& avatarMemory, zezazor::animation::ControllerMemory*& controllerMemory);
    // The cursor frame's time, and the latest frame's; -1 while the cursor is -1.
    float GetCursorTime() const;
    float GetStopTime() const;
    // Frees the copies of every frame and empties the list; recording is no longer set up.
    void Clear();

    int32_t GetFrameLimit() const { return m_FrameLimit; }
    int32_t GetStartIndex() const { return m_StartIndex; }
    int32_t GetEndIndex() const { return m_EndIndex; }
    int32_t GetCursorIndex() const { return m_CursorIndex; }
    const dynamic_array<AvatarPlaybackFrame>& GetFrames() const { return m_Frames; }

private:
    int32_t Next(int32_t index) const { return m_FrameLimit > 0 ? (index + 1) % m_FrameLimit : index + 1; }
    void FreeCopies(AvatarPlaybackFrame& frame);

    dynamic_array<AvatarPlaybackFrame> m_Frames;
    int32_t m_FrameLimit = -1;
    int32_t m_StartIndex = -1;
    int32_t m_EndIndex = -1;
    int32_t m_CursorIndex = -1;
    zezazor::memory::HeapAllocator m_Allocator;
};

// A copy of the controller memory as one block of 16-byte alignment from allocator; size receives
// its byte size.
zezazor::animation::ControllerMemory* CopyControllerMemory(const zezazor::animation::ControllerMemory& memory, RuntimeBaseAllocator& allocator,
                                                           size_t& size);
