#pragma once
// The particle system library's registrations: the stored field rename of the particle system
// ("speed" became "simulationSpeed"). The engine's start calls this once, before loading.
void RegisterParticleSystemLibrary();
