/*
 * Keeps the free list inside the slot words: the low 24 bits of a free slot name the next free
 * index. The list ends at the index equal to m_Slots.size(), where Allocate appends a slot. Reset
 * drops everything, and the next Allocate rebuilds the reserved slot.
 */
#include "Runtime/Utilities/IDGenerator.h"

namespace
{
constexpr uint32_t kReservedSlot = 0x00FFFFFF;
}

IDGenerator::IDGenerator(MemLabelId label)
    : m_Slots(label)
    , m_FreeHead(1)
{
    m_Slots.push_back(kReservedSlot);
}

IDGenerator::~IDGenerator()
{
    Reset();
}

void IDGenerator::Reset()
{
    m_Slots.free_storage();
    m_FreeHead = kResetHead;
}

uint32_t IDGenerator::Allocate()
{
    if (m_FreeHead == kResetHead)
    {
        m_Slots.push_back(kReservedSlot);
        m_FreeHead = 1;
    }
    const uint32_t index = m_FreeHead;
    // The new slot links to the new end of the list and has generation 0, so its first id carries
    // 1.
    if (index == m_Slots.size())
        m_Slots.push_back((index + 1) & kIndexMask);
    const uint32_t word = m_Slots[index];
    m_FreeHead = word & kIndexMask;
    const uint32_t generation = ((word >> 24) + 1) & 0xFF;
    m_Slots[index] = (generation << 24) | index;
    return m_Slots[index];
}

void IDGenerator::Free(uint32_t index)
{
    if (index >= m_Slots.size())
        return;
    m_Slots[index] = (m_Slots[index] & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
}

uint32_t IDGenerator::GetTakenCount() const
{
    if (m_Slots.empty())
        return 0;
    // Every slot but the reserved one is taken unless the free list reaches it.
    uint32_t taken = uint32_t(m_Slots.size()) - 1;
    for (uint32_t index = m_FreeHead; index < m_Slots.size(); index = m_Slots[index] & kIndexMask)
        --taken;
    return taken;
}
