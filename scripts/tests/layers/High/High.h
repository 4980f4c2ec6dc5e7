#pragma once
// The higher library of the layer check's fixture: it uses the lower one.
int HighValue();
