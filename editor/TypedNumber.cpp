/*
 * Trims blanks, drops one leading plus and turns a lone comma into a point. It then hands the rest
 * to std::from_chars, which reads the same in every locale, and writes `value` only once the whole
 * text has parsed to a finite number.
 */
#include "TypedNumber.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

bool ReadTypedNumber(std::string_view text, double& value)
{
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    if (text.empty() || text.size() > 64) return false;
    std::string number(text);
    // from_chars takes no leading plus.
    if (number[0] == '+') {
        number.erase(0, 1);
        // A second sign right after the plus, as in "+-1", is refused here; from_chars would
        // otherwise take the minus.
        if (!number.empty() && (number[0] == '+' || number[0] == '-')) return false;
    }
    // One comma stands for the decimal point where a point is not used.
    const auto comma = number.find(',');
    if (comma != std::string::npos) {
        if (number.find('.') != std::string::npos || number.find(',', comma + 1) != std::string::npos) return false;
        number[comma] = '.';
    }
    double read = 0.0;
    const char* first = number.data();
    const char* last = first + number.size();
    const auto [end, error] = std::from_chars(first, last, read, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(read)) return false;
    value = read;
    return true;
}
