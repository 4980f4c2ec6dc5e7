// Writes the seed corpus of the rigid body reader's fuzz target: a default body and a kinematic,
// interpolated body with frozen axes and continuous collision, read in binary and tolerantly.
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void RegisterClasses()
{
    Rigidbody::RegisterClass({"Physics", "Rigidbody", 54, ""});
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::TemporaryObject<Rigidbody> defaults(VZ_NEW(Rigidbody, kMemTempAlloc)(kMemTempAlloc));
    fuzz_support::TemporaryObject<Rigidbody> changed(VZ_NEW(Rigidbody, kMemTempAlloc)(kMemTempAlloc));
    changed->SetMass(40.0f);
    changed->SetDrag(0.5f);
    changed->SetIsKinematic(true);
    changed->SetInterpolation(2);
    changed->SetConstraints(Rigidbody::kFreezePositionY | Rigidbody::kFreezeRotation);
    changed->SetCollisionDetectionMode(Rigidbody::kContinuousSpeculative);
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "defaults", fuzz_support::WriteStored(*defaults)) &&
                   fuzz_support::WriteSeedsOfEitherKind(argv[1], "changed", fuzz_support::WriteStored(*changed))
               ? 0
               : 1;
}
