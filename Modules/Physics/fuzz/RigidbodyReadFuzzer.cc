// Fuzz target of rigid bodies in their stored form: the first byte picks a binary or a tolerant
// read of the rest (as the stored-object support has it), with the kit made. A body read and
// checked must hold a mass within [1e-7, 1e9], then write and read back to the same bytes.
#include <cstdint>
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The player's class table row of the body, and the kit.
void RegisterClasses()
{
    Rigidbody::RegisterClass({"Physics", "Rigidbody", 54, ""});
    PhysicsManager::InitializeClass();
}

void Walk(Rigidbody& body)
{
    body.CheckConsistency();
    VZ_FUZZ_CHECK(body.GetMass() >= Rigidbody::kMinMass && body.GetMass() <= Rigidbody::kMaxMass);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::CheckStoredFormOfEitherKind<Rigidbody>(data, size, Walk);
    return 0;
}
