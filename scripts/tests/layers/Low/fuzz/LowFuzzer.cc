// A fuzz target of the lower library that links the higher host kit (compiled, never linked).
#include "Low/Low.h"
#include "Platform/KitHigh/KitHigh.h"

int LowFuzzed()
{
    return LowValue() + KitHighValue();
}
