// A test of the higher library (read by the layer check, never compiled).
#include "High/High.h"
#include "Low/Low.h"

int HighValueTested()
{
    return HighValue() - LowValue();
}
