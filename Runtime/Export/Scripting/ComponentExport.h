#pragma once
// The script-callable functions of components and behaviours: the owning game object and its
// transform, component lookups, and the enabled state. Main thread.

// Hands the component and behaviour internal calls over by name.
void AddComponentExportBindings();
