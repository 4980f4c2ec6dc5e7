/*
 * Adds one to the lower kit's value, 2 + 1 = 3.
 */
#include "Platform/KitHigh/KitHigh.h"
#include <Platform/KitLow/KitLow.h>

int KitHighValue()
{
    return KitLowValue() + 1;
}
