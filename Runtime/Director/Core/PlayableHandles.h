#pragma once
// Handles of playables, graphs and outputs: a pointer to a pooled handle node and the version the
// node had when the handle was made. A node's version moves on by 2 each time it is released, so
// a handle stays safe to hold after its target is gone and simply stops being valid. Handles have
// the managed handle structs' layout (pointer, 32-bit version, padding).
#include <cstdint>
#include "Runtime/Threads/AtomicQueue.h"

// A handle node: the link word first, so that free nodes travel through an AtomicStack.
struct HandleNode
{
    AtomicNode* m_Link;
    int32_t m_Version;
    void* m_Target;
};

template<typename T>
struct PlayableHandleOf
{
    HandleNode* m_Node;
    int32_t m_Version;

    // A live node whose version equals the handle's with bit 0 cleared.
    bool IsValid() const { return m_Node != nullptr && m_Node->m_Version == (m_Version & ~1); }
    bool IsNull() const { return m_Node == nullptr && m_Version == 0; }
    // The target of a valid handle, else null.
    T* Get() const { return IsValid() ? static_cast<T*>(m_Node->m_Target) : nullptr; }
    bool operator==(const PlayableHandleOf& other) const { return m_Node == other.m_Node && m_Version == other.m_Version; }
};

class Playable;
class PlayableGraph;
class PlayableOutput;
typedef PlayableHandleOf<Playable> HPlayable;
typedef PlayableHandleOf<PlayableGraph> HPlayableGraph;
typedef PlayableHandleOf<PlayableOutput> HPlayableOutput;
static_assert(sizeof(HPlayable) == 16, "the managed PlayableHandle is 16 bytes");

// The process-wide null handle: no node, version 0. Outputs without a source hold it.
inline constexpr HPlayable kNullPlayableHandle = {nullptr, 0};
