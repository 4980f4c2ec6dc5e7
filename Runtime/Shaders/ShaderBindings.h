#pragma once
// The internal calls of VuzadEngine.Shader that property names answer. Added at start-up; adding
// them again does nothing.
void AddShaderPropertyBindings();
