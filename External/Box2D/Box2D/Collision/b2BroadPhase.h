#pragma once
// The 2D broad phase: one tree leaf per shape child, the ids of the proxies that moved since the
// last pair pass, and the candidate pairs that pass collects. One thread at a time.
#include <algorithm>
#include <cstdint>
#include "External/Box2D/Box2D/Collision/b2AabbTree.h"
#include "Runtime/Utilities/dynamic_array.h"

class b2BodyShape;

// One child of a shape attachment in the broad phase; the tree leaf's user data points to it.
struct b2ShapeProxy
{
    // The tight box at the current pose; after a step the union of the start and end boxes.
    b2Bounds m_Bounds;
    b2BodyShape* m_Attachment;
    int32_t m_ChildIndex;
    // The tree leaf; −1 while not in the broad phase.
    int32_t m_ProxyId;
};

// Two proxy ids, the smaller (A) in the low half of one 64-bit word and the larger (B) in the high
// half; pairs are ordered by A, then B.
struct b2ProxyPair
{
    uint64_t m_Key;

    static b2ProxyPair Make(int32_t a, int32_t b)
    {
        const uint32_t low = uint32_t(a < b ? a : b);
        const uint32_t high = uint32_t(a < b ? b : a);
        return b2ProxyPair{uint64_t(low) | (uint64_t(high) << 32)};
    }
    int32_t ProxyA() const { return int32_t(uint32_t(m_Key)); }
    int32_t ProxyB() const { return int32_t(uint32_t(m_Key >> 32)); }
    bool operator<(const b2ProxyPair& o) const
    {
        // The word itself would order by B first.
        return ProxyA() != o.ProxyA() ? ProxyA() < o.ProxyA() : ProxyB() < o.ProxyB();
    }
    bool operator==(const b2ProxyPair& o) const { return m_Key == o.m_Key; }
};

class b2ProxyBroadPhase
{
public:
    static constexpr int32_t kMoveBufferCapacity = 128;
    static constexpr int32_t kPairBufferCapacity = 256;
    // 8 MiB of pairs: more than a pass of 1,000 proxies at one point finds.
    static constexpr int32_t kPairBatchCapacity = 1 << 20;

    b2ProxyBroadPhase();
    b2ProxyBroadPhase(const b2ProxyBroadPhase&) = delete;
    b2ProxyBroadPhase& operator=(const b2ProxyBroadPhase&) = delete;

    // A new leaf, marked moved so that its first pair pass finds what overlaps it.
    int32_t AddProxy(const b2Bounds& tightBounds, void* userData);
    void RemoveProxy(int32_t proxyId);
    // Moves the leaf; marks the proxy moved only when the leaf was re-inserted.
    void ShiftProxy(int32_t proxyId, const b2Bounds& tightBounds, const b2Vector& displacement);
    void MarkMoved(int32_t proxyId);
    // The tree-query callback of the pair pass: records (smaller, larger) unless the id is the
    // query proxy's own; always goes on.
    bool CollectPair(int32_t proxyId);

    // The pair pass: every moved proxy's fat box queried against the tree, the pairs whose key
    // known(key) says already have a contact skipped, the move buffer emptied, the pairs sorted,
    // and each distinct pair handed to addPair(user data A, user data B) in (A, B) order. The pairs
    // are handed over in batches, one whenever the buffer holds m_PairBatchCapacity pairs after a
    // proxy's query, so that the buffer stays bounded however many proxies overlap; a pass with
    // fewer pairs hands them over in one sorted order. A pair handed over in one batch and found
    // again in a later one is skipped when addPair made its contact (known then says so). When
    // addPair answers false the pass stops there: the rest of the batch is not handed over and
    // the moved proxies not queried yet are not (the move buffer is emptied all the same).
    template<typename Known, typename AddPair>
    void UpdatePairs(Known&& known, AddPair&& addPair);
    template<typename AddPair>
    void UpdatePairs(AddPair&& addPair)
    {
        UpdatePairs([](uint64_t) { return false; }, addPair);
    }

    const b2Bounds& GetFatBounds(int32_t proxyId) const { return m_Tree.GetFatBounds(proxyId); }
    void* GetUserData(int32_t proxyId) const { return m_Tree.GetUserData(proxyId); }
    int32_t GetProxyCount() const { return m_ProxyCount; }
    const b2AabbTree& GetTree() const { return m_Tree; }
    const dynamic_array<int32_t>& GetMoveBuffer() const { return m_MoveBuffer; }
    const dynamic_array<b2ProxyPair>& GetPairBuffer() const { return m_PairBuffer; }
    void SetQueryProxyId(int32_t proxyId) { m_QueryProxyId = proxyId; }
    void ClearMoveBuffer() { m_MoveBuffer.clear(); }

    // The pairs after which the pair pass hands over a batch.
    int32_t m_PairBatchCapacity = kPairBatchCapacity;

private:
    b2AabbTree m_Tree;
    int32_t m_ProxyCount;
    dynamic_array<b2ProxyPair> m_PairBuffer;
    dynamic_array<int32_t> m_MoveBuffer;
    int32_t m_QueryProxyId;
};

template<typename Known, typename AddPair>
void b2ProxyBroadPhase::UpdatePairs(Known&& known, AddPair&& addPair)
{
    // false once addPair stopped the pass
    const auto handOver = [&] {
        std::sort(m_PairBuffer.begin(), m_PairBuffer.end());
        for (size_t i = 0; i < m_PairBuffer.size(); ++i)
        {
            if (i > 0 && m_PairBuffer[i] == m_PairBuffer[i - 1])
                continue;
            if (!addPair(m_Tree.GetUserData(m_PairBuffer[i].ProxyA()), m_Tree.GetUserData(m_PairBuffer[i].ProxyB())))
                return false;
        }
        return true;
    };
    m_PairBuffer.clear();
    for (size_t i = 0; i < m_MoveBuffer.size(); ++i)
    {
        const int32_t id = m_MoveBuffer[i];
        if (id == b2AabbTree::kNullNode)
            continue;
        if (m_PairBuffer.size() >= size_t(m_PairBatchCapacity))
        {
            const bool goOn = handOver();
            m_PairBuffer.clear();
            if (!goOn)
            {
                m_MoveBuffer.clear();
                return;
            }
        }
        m_QueryProxyId = id;
        m_Tree.Query(m_Tree.GetFatBounds(id), [&](int32_t leaf) {
            if (leaf != id && !known(b2ProxyPair::Make(leaf, id).m_Key))
                CollectPair(leaf);
            return true;
        });
    }
    m_MoveBuffer.clear();
    handOver();
}
