// Fuzz target of box colliders in their stored form: the first byte picks a binary or a tolerant
// read of the rest (as the stored-object support has it), with the kit made. A box read must give
// finite half extents of at least 2^-23 whatever its size holds (NaN and infinities too), then
// write and read back to the same bytes.
#include <cmath>
#include <cstdint>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The player's class table rows of the collider classes, and the kit.
void RegisterClasses()
{
    Collider::RegisterClass({"Physics", "Collider", 56, ""});
    BoxCollider::RegisterClass({"Physics", "BoxCollider", 65, ""});
    PhysicsManager::InitializeClass();
}

void Walk(BoxCollider& box)
{
    const Vector3f half = box.GetHalfExtents();
    for (float h : {half.x, half.y, half.z})
        VZ_FUZZ_CHECK(std::isfinite(h) && h >= BoxCollider::kMinHalfExtent);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::CheckStoredFormOfEitherKind<BoxCollider>(data, size, Walk);
    return 0;
}
