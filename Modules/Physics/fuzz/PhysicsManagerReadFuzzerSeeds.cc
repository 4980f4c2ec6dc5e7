// Writes the seed corpus of the physics settings reader's fuzz target: the default settings and
// settings with the region broadphase, a layer matrix with holes and changed iteration counts,
// read in binary and tolerantly.
#include <vector>
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void RegisterClasses()
{
    PhysicsManager::RegisterClass({"Physics", "PhysicsManager", 55, ""});
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::TemporaryObject<PhysicsManager> defaults(VZ_NEW(PhysicsManager, kMemTempAlloc)(kMemTempAlloc));
    fuzz_support::TemporaryObject<PhysicsManager> changed(VZ_NEW(PhysicsManager, kMemTempAlloc)(kMemTempAlloc));
    changed->m_Gravity = Vector3f(0.0f, -3.0f, 1.0f);
    changed->m_BroadphaseType = 1;
    changed->m_WorldSubdivisions = 4;
    changed->m_DefaultSolverIterations = 12;
    changed->m_LayerCollisionMatrix[3] = 0xFFFF00FFu;
    changed->m_LayerCollisionMatrix[8] = 0u;
    changed->m_ReuseCollisionCallbacks = true;
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "defaults", fuzz_support::WriteStored(*defaults)) &&
                   fuzz_support::WriteSeedsOfEitherKind(argv[1], "changed", fuzz_support::WriteStored(*changed))
               ? 0
               : 1;
}
