#pragma once
// Correctly rounded conversion of a decimal number to float, used by StringToFloat.
#include "Runtime/Core/Containers/StringRef.h"

// The float nearest to the non-negative number integerDigits.fractionDigits (both plain
// decimal digits, either may be empty), ties to even; infinity above the float range. Exact for
// any number of digits: the digits are taken as one integer and divided in wide integers.
float DecimalDigitsToFloat(core::string_ref integerDigits, core::string_ref fractionDigits);
