#pragma once
// The higher host kit of the layer check's fixture: it links the lower one.
int KitHighValue();
