// Writes the seed corpus of the box collider reader's fuzz target: a default box and a trigger box
// with a negative size axis and an offset centre, read in binary and tolerantly.
#include "Modules/Physics/BoxCollider.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void RegisterClasses()
{
    Collider::RegisterClass({"Physics", "Collider", 56, ""});
    BoxCollider::RegisterClass({"Physics", "BoxCollider", 65, ""});
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::TemporaryObject<BoxCollider> defaults(VZ_NEW(BoxCollider, kMemTempAlloc)(kMemTempAlloc));
    fuzz_support::TemporaryObject<BoxCollider> changed(VZ_NEW(BoxCollider, kMemTempAlloc)(kMemTempAlloc));
    changed->SetIsTrigger(true);
    changed->SetSize(Vector3f(2.0f, -2.0f, 0.0f));
    changed->SetCenter(Vector3f(0.5f, 1.0f, -3.0f));
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "defaults", fuzz_support::WriteStored(*defaults)) &&
                   fuzz_support::WriteSeedsOfEitherKind(argv[1], "changed", fuzz_support::WriteStored(*changed))
               ? 0
               : 1;
}
