#pragma once
// The script-callable calls of the Light class, each forwarded to the light. Main thread.

// Hands the light's internal calls over by name.
void AddLightBindings();
