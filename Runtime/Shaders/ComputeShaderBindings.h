#pragma once
// The internal calls of VuzadEngine.ComputeShader. Added at start-up; adding them again does
// nothing.
void AddComputeShaderBindings();
