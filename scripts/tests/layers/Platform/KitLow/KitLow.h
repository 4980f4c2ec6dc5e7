#pragma once
// The lower host kit of the layer check's fixture.
int KitLowValue();
