// The internal calls of script emission: each completes the system's update first, then emits.
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsParticleSystem.gen.h"

void ParticleSystem_Emit_Internal(ScriptingObjectPtr self, int32_t count)
{
    if (ParticleSystem* system = SelfOrRaise<ParticleSystem>(self))
    {
        system->SyncJobs(true);
        EmitFromScript(*system, count);
    }
}

void ParticleSystem_Emit_Injected(ScriptingObjectPtr self, ParticleSystemEmitParams* emitParams, int32_t count)
{
    if (ParticleSystem* system = SelfOrRaise<ParticleSystem>(self))
        EmitParticlesExternal(*system, *emitParams, count);
}

void ParticleSystem_EmitOld_Internal(ScriptingObjectPtr self, ParticleSystemParticleRecord* particle)
{
    if (ParticleSystem* system = SelfOrRaise<ParticleSystem>(self))
        EmitParticleExternal(*system, *particle);
}
