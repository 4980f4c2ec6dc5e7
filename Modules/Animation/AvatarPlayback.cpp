/*
 * Recording copies the caller's memory into a new frame; playing back walks the kept frames from
 * start to end and picks one. Both share three indices that step through Next, so they wrap in a
 * ring and count up in a growing list, and a start index of -1 means nothing is recorded.
 * SetFrameLimit has to come before RecordFrame, and Clear undoes it.
 */
#include "Modules/Animation/AvatarPlayback.h"
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/ControllerMemory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"

namespace za = zezazor::animation;
namespace zh = zezazor::human;

AvatarPlayback::AvatarPlayback(MemLabelId label)
    : m_Frames(label)
    , m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    // The frames hold plain pointers, so their copies must go back to m_Allocator here, while it
    // still exists.
    Clear();
    m_Frames.free_storage();
}

void AvatarPlayback::FreeCopies(AvatarPlaybackFrame& frame)
{
    DestroyBlob(frame.m_AvatarMemory, m_Allocator);
    DestroyBlob(frame.m_ControllerMemory, m_Allocator);
    frame.m_AvatarMemory = nullptr;
    frame.m_ControllerMemory = nullptr;
}

void AvatarPlayback::Clear()
{
    for (AvatarPlaybackFrame& frame : m_Frames)
        FreeCopies(frame);
    m_Frames.clear();
    // No index may point into the emptied list, and a ring has lost its slots: recording needs
    // setting up again.
    m_FrameLimit = m_StartIndex = m_EndIndex = m_CursorIndex = -1;
}

void AvatarPlayback::SetFrameLimit(int32_t frameLimit)
{
    Clear();
    m_FrameLimit = frameLimit;
    if (frameLimit > 0)
        m_Frames.resize_initialized(size_t(frameLimit), AvatarPlaybackFrame());
}

void AvatarPlayback::RecordFrame(float deltaTime, const zh::AvatarMemory& avatarMemory, const za::ControllerMemory* controllerMemory)
{
    if (m_FrameLimit == -1)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    AvatarPlaybackFrame frame;
    frame.m_Time = m_StartIndex == -1 ? 0.0f : m_Frames[size_t(m_CursorIndex)].m_Time + deltaTime;
    size_t size = 0;
    frame.m_AvatarMemory = CopyBlob(const_cast<zh::AvatarMemory&>(avatarMemory), m_Allocator, size);
    if (controllerMemory != nullptr)
        frame.m_ControllerMemory = CopyControllerMemory(*controllerMemory, m_Allocator, size);

    m_CursorIndex = Next(m_CursorIndex);
    // With a limit of 3, the fourth frame moves the cursor from 2 to 0, meets the start there and
    // pushes it on to 1. In an empty store the start goes from -1 to 0.
    if (m_CursorIndex == m_StartIndex || m_StartIndex == -1)
        m_StartIndex = Next(m_StartIndex);
    m_EndIndex = m_CursorIndex;
    if (m_FrameLimit > 0)
    {
        AvatarPlaybackFrame& slot = m_Frames[size_t(m_CursorIndex)];
        // Overwriting the slot first would lose the pointers to the old copies and leak them.
        FreeCopies(slot);
        slot = frame;
    }
    else
        m_Frames.push_back(frame);
}

float AvatarPlayback::PlayFrame(float time, zh::AvatarMemory*& avatarMemory, za::ControllerMemory*& controllerMemory)
{
    if (m_StartIndex == -1)
        return 0.0f;
    int32_t chosen = m_EndIndex;
    // In a ring of 3 holding times 3, 4, 2 with the start at slot 2, time 3.9 passes slots 2 and
    // 0, stops at slot 1 and chooses slot 0. When no frame is later, chosen stays at the end.
    for (int32_t index = m_StartIndex, previous = -1;; previous = index, index = Next(index))
    {
        if (m_Frames[size_t(index)].m_Time > time)
        {
            chosen = previous != -1 ? previous : m_StartIndex;
            break;
        }
        if (index == m_EndIndex)
            break;
    }
    m_CursorIndex = chosen;
    AvatarPlaybackFrame& frame = m_Frames[size_t(chosen)];
    // These point into the store and die when the slot is recorded over or the store is cleared or
    // destroyed.
    avatarMemory = frame.m_AvatarMemory;
    controllerMemory = frame.m_ControllerMemory;
    // The restored state machines build their state playables again.
    if (frame.m_ControllerMemory != nullptr)
        for (uint32_t s = 0; s < frame.m_ControllerMemory->m_StateMachineMemory.m_Count; ++s)
            if (za::StateMachineMemory* machine = frame.m_ControllerMemory->m_StateMachineMemory[s].Get())
                machine->m_RebuildPlayables = true;
    return frame.m_Time;
}

float AvatarPlayback::GetCursorTime() const
{
    return m_CursorIndex == -1 ? -1.0f : m_Frames[size_t(m_CursorIndex)].m_Time;
}

float AvatarPlayback::GetStopTime() const
{
    // RecordFrame sets the cursor and the end index together and Clear resets both, so testing the
    // cursor covers the end.
    return m_CursorIndex == -1 ? -1.0f : m_Frames[size_t(m_EndIndex)].m_Time;
}

za::ControllerMemory* CopyControllerMemory(const za::ControllerMemory& memory, RuntimeBaseAllocator& allocator, size_t& size)
{
    return CopyBlob(const_cast<za::ControllerMemory&>(memory), allocator, size);
}
