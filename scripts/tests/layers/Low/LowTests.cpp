// A test of the lower library (read by the layer check, never compiled).
#include "Low/Low.h"

int LowValueTested()
{
    return LowValue();
}
