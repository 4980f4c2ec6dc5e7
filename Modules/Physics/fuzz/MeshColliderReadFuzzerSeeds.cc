// Writes the seed corpus of the mesh collider reader's fuzz target: a default collider and a
// convex trigger of other cooking options naming a mesh, read in binary and tolerantly.
#include "Modules/Physics/MeshCollider.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void RegisterClasses()
{
    Collider::RegisterClass({"Physics", "Collider", 56, ""});
    MeshCollider::RegisterClass({"Physics", "MeshCollider", 64, ""});
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::TemporaryObject<MeshCollider> defaults(VZ_NEW(MeshCollider, kMemTempAlloc)(kMemTempAlloc));
    fuzz_support::TemporaryObject<MeshCollider> changed(VZ_NEW(MeshCollider, kMemTempAlloc)(kMemTempAlloc));
    changed->SetConvex(true);
    changed->SetIsTrigger(true);
    changed->SetCookingOptions(6);
    changed->SetSharedMesh(PPtr<Mesh>(InstanceID(12)));
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "defaults", fuzz_support::WriteStored(*defaults)) &&
                   fuzz_support::WriteSeedsOfEitherKind(argv[1], "changed", fuzz_support::WriteStored(*changed))
               ? 0
               : 1;
}
