/*
 * Supplies the constant 2, from which KitHighValue makes 3.
 */
#include "Platform/KitLow/KitLow.h"

int KitLowValue()
{
    return 2;
}
