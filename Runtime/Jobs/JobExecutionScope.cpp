/*
 * Gives each thread that runs jobs a numbered slot with its own jump buffer, and records the
 * current scope in one thread-specific word combining kind, slot index and an inside flag. The
 * outermost Enter pops a slot from a shared lock-free stack and its Leave pushes it back. Nested
 * scopes reuse the slot and restore the previous word, so scopes must be left on the same thread
 * in reverse order of entry.
 */
#include "Runtime/Jobs/JobExecutionScope.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/ThreadSpecificValue.h"

namespace
{
struct alignas(32) Slot
{
    // The free stack handles a slot as an AtomicNode, while index has to survive each push and
    // pop.
    AtomicNode* next;
    int32_t index;
};
static_assert(sizeof(Slot) == 32, "a slot is 32 bytes");

Slot s_Slots[JobExecutionScope::kSlotCount];
jmp_buf s_JumpBuffers[JobExecutionScope::kSlotCount];
// Constant-initialised: usable before the slots are linked in below.
AtomicStack s_FreeSlots;
std::atomic<int32_t> s_FreeSlotCount{0};
ThreadSpecificValue s_ScopeWord;

// All slots are free at load; slot 0 is taken first.
struct SlotLinker
{
    SlotLinker()
    {
        // Counts down because the stack returns the last push first.
        for (int32_t i = JobExecutionScope::kSlotCount - 1; i >= 0; --i)
        {
            s_Slots[i].index = i;
            s_FreeSlots.Push(reinterpret_cast<AtomicNode*>(&s_Slots[i]));
        }
        s_FreeSlotCount.store(JobExecutionScope::kSlotCount);
    }
} s_SlotLinker;

uint32_t CurrentWord()
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s_ScopeWord.GetValue()));
}

void SetCurrentWord(uint32_t word)
{
    s_ScopeWord.SetValue(reinterpret_cast<void*>(static_cast<uintptr_t>(word)));
}
}

bool JobExecutionScope::Enter(Kind kind)
{
    const uint32_t current = CurrentWord();
    if (current & kInsideScope)
    {
        m_SavedWord = current;
        m_State = kNested;
        m_SavedJumpBuffer = (current & kKindZizuz) != 0;
        // The nested scope shares the outer one's jump buffer, so its contents are kept here until
        // Leave copies them back.
        if (m_SavedJumpBuffer)
            memcpy(&m_JumpBuffer, &s_JumpBuffers[current & kSlotIndexMask], sizeof(jmp_buf));
        // With slot 5 held, the new word still carries 5; only the kind changes.
        SetCurrentWord(kind | (current & kSlotIndexMask) | kInsideScope);
        return true;
    }
    Slot* slot = reinterpret_cast<Slot*>(s_FreeSlots.Pop());
    if (slot == nullptr)
    {
        ErrorString("No free job execution scope slot: more than 128 threads execute jobs at once");
        m_State = kNotEntered;
        return false;
    }
    s_FreeSlotCount.fetch_sub(1, std::memory_order_relaxed);
    m_SavedWord = current;
    m_State = kTookSlot;
    SetCurrentWord(kind | uint32_t(slot->index) | kInsideScope);
    return true;
}

void JobExecutionScope::Leave()
{
    if (m_State == kTookSlot)
    {
        // Read the index before the word is cleared, as it is stored nowhere else.
        const uint32_t index = CurrentWord() & kSlotIndexMask;
        SetCurrentWord(0);
        s_FreeSlots.Push(reinterpret_cast<AtomicNode*>(&s_Slots[index]));
        s_FreeSlotCount.fetch_add(1, std::memory_order_relaxed);
    }
    else if (m_State == kNested)
    {
        if (m_SavedJumpBuffer)
            memcpy(&s_JumpBuffers[m_SavedWord & kSlotIndexMask], &m_JumpBuffer, sizeof(jmp_buf));
        SetCurrentWord(m_SavedWord);
    }
    m_State = kNotEntered;
}

uint32_t JobExecutionScope::GetCurrentScopeWord()
{
    return CurrentWord();
}

int32_t JobExecutionScope::GetCurrentSlotIndex()
{
    const uint32_t word = CurrentWord();
    // The flag tells slot 0 apart from no scope.
    return (word & kInsideScope) ? int32_t(word & kSlotIndexMask) : -1;
}

jmp_buf* JobExecutionScope::GetCurrentJumpBuffer()
{
    const int32_t index = GetCurrentSlotIndex();
    return index < 0 ? nullptr : &s_JumpBuffers[index];
}

int32_t JobExecutionScope::GetFreeSlotCount()
{
    // Updated separately from the stack, so the count can briefly disagree with it.
    return s_FreeSlotCount.load(std::memory_order_relaxed);
}
