// Writes the seed corpus of the reflection probe reader's fuzz target: a realtime box-projected
// probe, read in binary, tolerantly as stored today and as version 1.
#include <vector>
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterAllGraphicsLibraries);
    fuzz_support::TemporaryObject<ReflectionProbe> probe(VZ_NEW(ReflectionProbe, kMemTempAlloc)(kMemTempAlloc));
    probe->Reset();
    probe->m_Mode = kReflectionProbeRealtime;
    probe->m_BoxProjection = true;
    probe->m_BoxSize = Vector3f(4.0f, 2.0f, 6.0f);
    probe->m_IntensityMultiplier = 0.5f;
    probe->m_Resolution = 64;
    const std::vector<uint8_t> stored = fuzz_support::WriteStored(*probe);
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "probe", stored, {1}) ? 0 : 1;
}
