// Fuzz target of the 2D rigid body in its stored form: the first byte picks a binary or a tolerant
// read of the rest (as the stored-object support has it). The body read is repaired and awoken
// as after loading, without a game object (so without an engine body); every value must then be
// within its range, and the body must write and read back to the same bytes.
#include <cmath>
#include <cstdint>
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The player's class table row of the body.
void RegisterClasses()
{
    Rigidbody2D::RegisterClass({"Physics2D", "Rigidbody2D", 50, ""});
}

bool InRange(float value, float lower, float upper)
{
    return value >= lower && value <= upper;
}

void Walk(Rigidbody2D& rigidbody)
{
    rigidbody.CheckConsistency();
    rigidbody.AwakeFromLoad(kAwakeFromLoadReadFromFile);
    VZ_FUZZ_CHECK(InRange(rigidbody.m_Mass, 0.0001f, 1000000.0f));
    VZ_FUZZ_CHECK(InRange(rigidbody.m_LinearDrag, 0.0f, 1000000.0f));
    VZ_FUZZ_CHECK(InRange(rigidbody.m_AngularDrag, 0.0f, 1000000.0f));
    VZ_FUZZ_CHECK(InRange(rigidbody.m_GravityScale, -1000000.0f, 1000000.0f));
    VZ_FUZZ_CHECK(rigidbody.m_Interpolate >= 0 && rigidbody.m_Interpolate <= 2);
    VZ_FUZZ_CHECK(rigidbody.m_SleepingMode >= 0 && rigidbody.m_SleepingMode <= 2);
    VZ_FUZZ_CHECK(rigidbody.m_CollisionDetection == 0 || rigidbody.m_CollisionDetection == 1);
    VZ_FUZZ_CHECK(rigidbody.m_BodyType >= 0 && rigidbody.m_BodyType <= 3);
    VZ_FUZZ_CHECK(rigidbody.GetBody() == nullptr);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::CheckStoredFormOfEitherKind<Rigidbody2D>(data, size, Walk);
    return 0;
}
