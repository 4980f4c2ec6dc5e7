#pragma once
// The script-callable calls of the Transform class: poses, matrices, conversions, the parent link,
// sibling order and child lookups, each forwarded to the transform hierarchy. Main thread.

// Hands the transform's internal calls over by name.
void AddTransformBindings();
