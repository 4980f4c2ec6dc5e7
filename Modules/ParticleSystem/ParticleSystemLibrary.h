#pragma once
// The particle system library's registrations: its component class, its module (the start-up
// that publishes the module's interface object, the shutdown that withdraws it) and the stored
// field rename of the component ("speed" became "simulationSpeed"). The engine's start calls
// RegisterParticleSystemLibrary once, before loading.
void RegisterParticleSystemLibrary();
void RegisterModule_ParticleSystem();
// The module's start-up and shutdown callbacks (flag: the module's initialised flag); each runs
// once however often it is called.
void InitializeParticleSystemModule(void* flag);
void CleanupParticleSystemModule(void* flag);
