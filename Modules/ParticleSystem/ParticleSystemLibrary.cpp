/*
 * Maps the stored field name speed to simulationSpeed for the ParticleSystem type.
 */
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"

void RegisterParticleSystemLibrary()
{
    RegisterFieldRename("ParticleSystem", "speed", "simulationSpeed");
}
