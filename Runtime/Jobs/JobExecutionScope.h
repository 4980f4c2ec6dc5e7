#pragma once
// The per-thread job execution scope. A thread that executes jobs takes one of 128 slots for as
// long as it is inside a scope; the slot gives it a small index (what script jobs see as their
// thread index) and a jump buffer that compiled job code unwinds to. Nested scopes keep the
// outer scope's slot and restore its kind, and its jump buffer when it was a compiled-job scope.
#include <csetjmp>
#include <cstdint>

class JobExecutionScope
{
public:
    static constexpr int32_t kSlotCount = 128;

    // Bits of the calling thread's scope word.
    static constexpr uint32_t kSlotIndexMask = 0x0FFFFFFF;
    static constexpr uint32_t kInsideScope = 0x10000000;
    enum Kind : uint32_t
    {
        kKindPlain = 0,
        kKindManaged = 0x20000000,
        kKindZizuz = 0x40000000,
    };

    explicit JobExecutionScope(Kind kind) { Enter(kind); }
    ~JobExecutionScope() { Leave(); }
    JobExecutionScope(const JobExecutionScope&) = delete;
    JobExecutionScope& operator=(const JobExecutionScope&) = delete;

    // False (after an error) when all slots are taken; the scope then has no slot and Leave does nothing.
    bool Enter(Kind kind);
    void Leave();

    static uint32_t GetCurrentScopeWord();
    // The calling thread's slot, or -1 outside every scope.
    static int32_t GetCurrentSlotIndex();
    // The jump buffer of the calling thread's slot, or null outside every scope.
    static jmp_buf* GetCurrentJumpBuffer();
    static int32_t GetFreeSlotCount();

private:
    enum State : uint8_t
    {
        kNotEntered,
        kTookSlot,
        kNested,
    };

    uint32_t m_SavedWord = 0;
    State m_State = kNotEntered;
    bool m_SavedJumpBuffer = false;
    jmp_buf m_JumpBuffer;
};
