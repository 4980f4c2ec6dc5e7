// The internal calls of script emission (each completes the system's update first, then emits)
// and the particle renderer's meshes.
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsParticleSystem.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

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

// The meshes of the four slots that resolve to a mesh, in slot order, as many as the array holds.
int32_t ParticleSystemRenderer_GetMeshes(ScriptingObjectPtr self, ScriptingArrayPtr meshes)
{
    ParticleSystemRenderer* renderer = SelfOrRaise<ParticleSystemRenderer>(self);
    if (renderer == nullptr)
        return 0;
    if (meshes == nullptr)
    {
        RaiseArgumentNullException("meshes");
        return 0;
    }
    const int32_t length = ScriptingArrayGetLength(meshes);
    int32_t written = 0;
    for (int32_t slot = 0; slot < ParticleSystemRenderer::kMaxMeshes && written < length; ++slot)
        if (Mesh* mesh = renderer->GetMesh(slot))
            ScriptingArraySetObjectElement(meshes, written++, ScriptingWrapperFor(mesh));
    return written;
}
