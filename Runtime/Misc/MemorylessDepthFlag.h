#pragma once
// Whether the framebuffer's depth may be memoryless. The player setting
// framebufferDepthMemorylessMode chooses: 0 never, 1 always, 2 while this flag is set. The flag is
// set at start-up and by every scene unload, and cleared when a pixel grab from the framebuffer
// meets a memoryless depth surface (such a grab would need the depth stored).
#include <cstdint>

class MemorylessDepthFlag
{
public:
    // Sets the flag and listens for scene unloads.
    MemorylessDepthFlag();
    ~MemorylessDepthFlag();
    MemorylessDepthFlag(const MemorylessDepthFlag&) = delete;
    MemorylessDepthFlag& operator=(const MemorylessDepthFlag&) = delete;

    void Set(uint8_t value) { m_Value = value; }
    uint8_t Get() const { return m_Value; }

    static void OnSceneUnloaded(int32_t sceneHandle);

private:
    uint8_t m_Value;
};

// The flag, or null before the engine's start-up or after its shutdown (never created on demand).
MemorylessDepthFlag* GetMemorylessDepthFlag();

// True in mode 1, and in mode 2 while the flag is set; false in every other mode and without
// player settings. The setting is read at every call.
bool IsFramebufferDepthMemorylessWanted(const MemorylessDepthFlag& flag);
bool IsFramebufferDepthAlwaysMemoryless();

// What a pixel grab from a framebuffer with memoryless depth does instead of grabbing: warns in
// mode 1 (at every grab) and clears the flag in every mode.
void RefuseFramebufferGrabWithMemorylessDepth(MemorylessDepthFlag& flag);
