#pragma once
// The script-callable hit test of the GUI layer. Main thread.

// Hands the GUI layer's internal calls over by name.
void AddGUILayerBindings();
