/*
 * Adds one to the lower library's value, 1 + 1 = 2.
 */
#include "High/High.h"
#include "Low/Low.h"

int HighValue()
{
    return LowValue() + 1;
}
