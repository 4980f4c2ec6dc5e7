// Fuzz target of mesh colliders in their stored form: the first byte picks a binary or a tolerant
// read of the rest (as the stored-object support has it), with the kit made. A collider read
// from any bytes makes its shape without a fault (a mesh reference that names nothing, or no mesh,
// gives no shape), then writes and reads back to the same bytes.
#include <cstdint>
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The player's class table rows of the collider classes, and the kit.
void RegisterClasses()
{
    Collider::RegisterClass({"Physics", "Collider", 56, ""});
    MeshCollider::RegisterClass({"Physics", "MeshCollider", 64, ""});
    PhysicsManager::InitializeClass();
}

void Walk(MeshCollider& collider)
{
    collider.Create(nullptr);
    VZ_FUZZ_CHECK(collider.GetShape() == nullptr);
    collider.Cleanup();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::CheckStoredFormOfEitherKind<MeshCollider>(data, size, Walk);
    return 0;
}
