#pragma once
// Hands the light manager's lights to culling and to the light constants: the records they read
// are filled from the lights' shared data (culling's in list order, after moved lights are
// brought up to date).

class SharedLightData;
struct LightShaderData;

void InstallLightCullingSource();
void RemoveLightCullingSource();

// What the light constants of a lit draw read of the light.
void FillLightShaderData(const SharedLightData& light, LightShaderData& record);
