// A test of the higher library (compiled, never linked).
#include "High/High.h"
#include "Low/Low.h"

int HighValueTested()
{
    return HighValue() - LowValue();
}
