// Fuzz target of the reflection probe's stored form: the first byte picks a binary or a tolerant
// read of the rest (as the stored-object support has it; a tolerant input that stores version 1
// reaches the intensity's conversion from linear space). A probe read is made consistent as when
// it loads, which must leave its resolution, update frequency, near plane and importance in range
// and its far plane not below its near plane; its bounds and texture are then asked for, and it
// must write and read back to the same bytes.
#include <cstdint>
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void Walk(ReflectionProbe& probe)
{
    probe.CheckConsistency();
    VZ_FUZZ_CHECK(probe.m_Resolution >= 2);
    VZ_FUZZ_CHECK(probe.m_UpdateFrequency >= 0);
    VZ_FUZZ_CHECK(probe.m_NearClip >= 0.01f);
    VZ_FUZZ_CHECK(!(probe.m_FarClip < probe.m_NearClip));
    VZ_FUZZ_CHECK(probe.m_Importance >= 0);
    const AABB bounds = probe.GetProbeBounds();
    const PPtr<Texture> texture = probe.GetProbeTexture();
    // Kept, so that the walk is not left out.
    volatile float kept = bounds.GetExtent().x + (texture.GetInstanceID() == kInstanceIDNone ? 0.0f : 1.0f);
    (void)kept;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterAllGraphicsLibraries);
    fuzz_support::CheckStoredFormOfEitherKind<ReflectionProbe>(data, size, Walk);
    return 0;
}
