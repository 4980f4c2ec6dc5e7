/*
 * Lends cooked kit meshes to colliders by reference count, with one entry per mesh, keyed by
 * instance ID. Acquire cooks on demand and adds a hold for the caller, and the Release that takes
 * the last hold frees the kit mesh. An entry also listens to its mesh, so it can remove itself
 * when the mesh is destroyed.
 */
#include "Modules/Physics/CollisionMeshCache.h"
#include "Runtime/Allocator/MemoryManager.h"

CollisionMeshCache& CollisionMeshCache::Get()
{
    static CollisionMeshCache s_Cache;
    return s_Cache;
}

void CollisionMeshCache::Entry::Drop()
{
    for (SharedKitMesh*& kind : kinds)
    {
        Release(kind);
        kind = nullptr;
    }
}

void CollisionMeshCache::Entry::OnMeshDestroyed(Mesh&)
{
    CollisionMeshCache* owner = cache;
    const int32_t id = meshID;
    // The node is a member of the entry, so it must be unlinked before the entry is deleted. The
    // erase below drops only the map's pointer.
    node.RemoveFromList();
    Drop();
    owner->m_Entries.erase(id);
    VZ_DELETE(this, kMemPhysics);
}

SharedKitMesh* CollisionMeshCache::Acquire(Mesh& mesh, bool convex)
{
    Entry*& slot = m_Entries[mesh.GetInstanceID()];
    if (slot == nullptr)
    {
        slot = VZ_NEW(Entry, kMemPhysics)();
        slot->cache = this;
        slot->meshID = mesh.GetInstanceID();
        slot->changeCount = mesh.GetCollisionData().changeCount;
        mesh.AddMeshListener(slot->node);
    }
    Entry& entry = *slot;
    if (entry.changeCount != mesh.GetCollisionData().changeCount)
    {
        // This gives up the cache's holds alone; colliders using the old kit mesh keep it until
        // they release it.
        entry.Drop();
        entry.changeCount = mesh.GetCollisionData().changeCount;
    }
    SharedKitMesh*& kind = entry.kinds[convex ? 1 : 0];
    if (kind == nullptr)
    {
        KitMesh cooked = CreateKitMesh(mesh, convex, kDefaultCookingOptions, MakeIdentityMatrix3x3(), 0);
        if (cooked.IsEmpty())
            return nullptr;
        // The 1 is the cache's own hold. The increment below adds the caller's, so a first Acquire
        // returns with 2.
        kind = VZ_NEW(SharedKitMesh, kMemPhysics){cooked, 1};
    }
    ++kind->holders;
    return kind;
}

void CollisionMeshCache::Release(SharedKitMesh* shared)
{
    if (shared == nullptr || --shared->holders > 0)
        return;
    shared->mesh.Release();
    VZ_DELETE(shared, kMemPhysics);
}

bool CollisionMeshCache::HasCached(const Mesh& mesh, bool convex) const
{
    auto found = m_Entries.find(mesh.GetInstanceID());
    return found != m_Entries.end() && found->second->kinds[convex ? 1 : 0] != nullptr;
}

void CollisionMeshCache::Clear()
{
    for (auto& entry : m_Entries)
    {
        entry.second->node.RemoveFromList();
        entry.second->Drop();
        VZ_DELETE(entry.second, kMemPhysics);
    }
    m_Entries.clear();
}
