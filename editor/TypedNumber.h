#pragma once
#include <string_view>

// Reads a number the user typed into a value box, the same on every platform
// and in every locale: optional spaces around it, an optional sign, a decimal
// point or a decimal comma ("0,25"), an exponent. The whole text must be that
// number: "", "abc" and "0.7x" are not numbers, nor are infinities and NaN.
// False leaves `value` unchanged.
bool ReadTypedNumber(std::string_view text, double& value);
