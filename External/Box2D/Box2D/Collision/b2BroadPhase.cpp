/*
 * Keeps the move buffer in step with the tree: a proxy enters it when its leaf is added or
 * re-inserted and leaves it before the leaf is removed. The pair pass therefore queries just the
 * proxies that changed, and the id the tree gives a leaf is the proxy id everywhere.
 */
#include "External/Box2D/Box2D/Collision/b2BroadPhase.h"

b2ProxyBroadPhase::b2ProxyBroadPhase()
    : m_ProxyCount(0)
    , m_PairBuffer(kMemPhysics2D)
    , m_MoveBuffer(kMemPhysics2D)
    , m_QueryProxyId(b2AabbTree::kNullNode)
{
    m_MoveBuffer.reserve(kMoveBufferCapacity);
    if (m_PairBuffer.capacity() < size_t(kPairBufferCapacity))
        m_PairBuffer.reserve(kPairBufferCapacity);
}

int32_t b2ProxyBroadPhase::AddProxy(const b2Bounds& tightBounds, void* userData)
{
    const int32_t id = m_Tree.AddLeaf(tightBounds, userData);
    ++m_ProxyCount;
    MarkMoved(id);
    return id;
}

void b2ProxyBroadPhase::RemoveProxy(int32_t proxyId)
{
    // A proxy can be in the buffer several times, so the scan runs to the end; a stale id would
    // make the next pass query a removed leaf.
    size_t i = 0;
    while (i < m_MoveBuffer.size())
    {
        if (m_MoveBuffer[i] == proxyId)
        {
            // Order does not matter here. i stays put, because the entry moved in is still
            // unchecked.
            m_MoveBuffer[i] = m_MoveBuffer.back();
            m_MoveBuffer.pop_back();
        }
        else
        {
            ++i;
        }
    }
    --m_ProxyCount;
    m_Tree.RemoveLeafNode(proxyId);
}

void b2ProxyBroadPhase::ShiftProxy(int32_t proxyId, const b2Bounds& tightBounds, const b2Vector& displacement)
{
    if (m_Tree.MoveLeaf(proxyId, tightBounds, displacement))
        MarkMoved(proxyId);
}

void b2ProxyBroadPhase::MarkMoved(int32_t proxyId)
{
    m_MoveBuffer.push_back(proxyId);
}

bool b2ProxyBroadPhase::CollectPair(int32_t proxyId)
{
    if (proxyId == m_QueryProxyId)
        return true;
    m_PairBuffer.push_back(b2ProxyPair::Make(proxyId, m_QueryProxyId));
    return true;
}
