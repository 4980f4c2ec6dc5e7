// A test of the lower library (compiled, never linked).
#include "Low/Low.h"

int LowValueTested()
{
    return LowValue();
}
