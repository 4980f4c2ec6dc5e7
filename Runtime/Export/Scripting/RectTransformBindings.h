#pragma once
// The script-callable layout properties of the RectTransform class: the anchors, pivot, size delta,
// anchored position and rectangle, each forwarded to the rect transform. Main thread.

// Hands the rect transform's internal calls over by name.
void AddRectTransformBindings();
