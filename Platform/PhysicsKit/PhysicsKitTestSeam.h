#pragma once
// The physics kit's seam for tests: reports handed to a scene's simulation-event callback at its
// next fetchResults, after the step's own, exactly as a step would hand them (contact points and
// pairs are copied here; the shapes and actors named need not be simulated, or exist).
#include "Platform/PhysicsKit/PhysicsKit.h"

namespace physx
{
namespace kittest
{
// One onContact call with the header and the pairs (each pair's contactPoints / contactCount are read
// now).
void InjectContactPairs(PxScene& scene, const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count);
// One onTrigger call with the pairs.
void InjectTriggerPairs(PxScene& scene, const PxTriggerPair* pairs, PxU32 count);
// One onConstraintBreak call with the infos.
void InjectConstraintBreaks(PxScene& scene, const PxConstraintInfo* infos, PxU32 count);
} // namespace kittest
} // namespace physx
