#pragma once
// The script-callable material calls: creation bound to the managed material, the shader, the
// keywords and the property values by identifier, each forwarded to the material. Main thread.

// Hands the material's internal calls over by name.
void AddMaterialBindings();
