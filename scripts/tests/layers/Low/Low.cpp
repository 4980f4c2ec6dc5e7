/*
 * Supplies the constant 1, from which HighValue makes 2.
 */
#include "Low/Low.h"

int LowValue()
{
    return 1;
}
