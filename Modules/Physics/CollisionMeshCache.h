#pragma once
// The kit meshes mesh colliders share: per mesh one triangle mesh and one convex mesh, cooked on
// first request with the default cooking options and no transform, counted by their users. A
// mesh whose positions or indices changed since cooking gets fresh kit meshes at the next
// request; a destroyed mesh drops its entry. A kit mesh goes when the cache and the last
// collider holding it let it go. Main thread.
#include <cstdint>
#include <map>
#include "Modules/Physics/NxMeshCreation.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

// One cooked kit mesh and the count of its holders (the cache is one of them while it lists it).
struct SharedKitMesh
{
    KitMesh mesh;
    int32_t holders = 0;
};

class CollisionMeshCache
{
public:
    static CollisionMeshCache& Get();

    // The mesh's shared kit mesh of the kind, held once more for the caller; null when cooking
    // failed (it is tried again at the next request).
    SharedKitMesh* Acquire(Mesh& mesh, bool convex);
    static void Release(SharedKitMesh* shared);

    // The entry of a mesh, for tests: whether it holds a kit mesh of the kind.
    bool HasCached(const Mesh& mesh, bool convex) const;
    // Drops every entry (the kit meshes stay with the colliders that still hold them); the
    // physics set-up's clean-up runs it before the kit goes.
    void Clear();

private:
    struct Entry : MeshListener
    {
        void OnMeshDestroyed(Mesh& mesh) override;
        void OnMeshBoundsChanged(Mesh&) override {}
        void Drop();
        CollisionMeshCache* cache = nullptr;
        int32_t meshID = 0;
        uint32_t changeCount = 0;
        SharedKitMesh* kinds[2] = {nullptr, nullptr}; // triangle mesh, convex mesh
        ListNode<MeshListener> node{this};
    };
    std::map<int32_t, Entry*> m_Entries;
};
