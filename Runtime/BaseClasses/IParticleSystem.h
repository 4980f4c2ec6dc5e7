#pragma once
// What the engine outside the particle system module needs of it (installed with
// SetIParticleSystem, Runtime/BaseClasses/ModuleInterfaces.h, between the module's start-up and
// shutdown): a camera makes every particle system finish its pending update before it culls.
// Main thread.

class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    // Completes the update job of every updated particle system (and its post-update).
    virtual void SyncAllSystems() = 0;
};
