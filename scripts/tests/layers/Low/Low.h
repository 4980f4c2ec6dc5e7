#pragma once
// The lower library of the layer check's fixture.
int LowValue();
