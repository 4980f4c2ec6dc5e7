#pragma once
// The script-callable hit test of the GUI layer, and the texture draw of the immediate GUI
// (Graphics.Internal_DrawTexture). Main thread.

// Hands the GUI layer's internal calls over by name.
void AddGUILayerBindings();
