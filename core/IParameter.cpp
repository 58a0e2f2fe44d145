/*
 * Defines a parameter's range, step and display precision, keeps its real value clamped, and
 * converts between that value and the 0..1 normalised form with shape as the exponent of pow.
 * Value texts are fixed-size records packed back to back in a byte buffer. Display formatting
 * tries them first and falls back to a number with displayPrecision decimals.
 */
#include "IParameter.h"
#include "ITextCopy.h"

#include <cmath>
#include <cstdio>
#include <cstring>

std::int32_t TruncateToInt32(double x)
{
    if (std::isnan(x)) return 0;
    // The bounds are compared as doubles, so 2147483647.5 saturates too; anything inside truncates
    // toward zero, so -2.9 gives -2.
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(x);
}

void IParameter::DefineContinuous(const char* newName, double defaultValue, double min, double max,
                                  double newStep, const char* newLabel)
{
    if (kind == KindNone) kind = KindContinuous;
    CopyText(name, newName);
    CopyText(label, newLabel);
    minimum = min;
    value = defaultValue;
    // The range always spans at least one step: min 0, max 0 and step 1 store a maximum of 1.
    maximum = (max >= min + newStep) ? max : min + newStep;
    step = newStep;
    displayPrecision = 0;
    // Precision counts the decimal digits the step needs, up to 6: step 0.25 becomes 2.5 and then
    // 25, giving 2.
    double s = newStep;
    // A value too large for a 64-bit integer (or not finite) counts as whole.
    while (displayPrecision < 6 && std::isfinite(s) && std::fabs(s) < 9.2e18 && s != std::floor(s)) {
        ++displayPrecision;
        s *= 10.0;
    }
}

void IParameter::DefineEnumerated(const char* newName, int defaultIndex, int stateCount)
{
    if (kind == KindNone) kind = KindEnumerated;
    // States map to the whole values 0 to stateCount-1 with step 1, so three states give 0..2.
    DefineContinuous(newName, defaultIndex, 0.0, static_cast<double>(stateCount) - 1.0, 1.0, "");
}

void IParameter::AddValueText(int v, const char* text)
{
    const std::int32_t old = valueTexts.Size();
    if (!valueTexts.Resize(old + static_cast<std::int32_t>(sizeof(IValueText)))) return;
    IValueText entry{};
    entry.value = v;
    CopyText(entry.text, text);
    std::memcpy(valueTexts.Data() + old, &entry, sizeof entry);
}

void IParameter::SetValue(double v)
{
    if (std::isnan(v) || v < minimum) value = minimum;
    else if (v > maximum) value = maximum;
    else value = v;
}

double IParameter::ValueForNormalized(double n) const
{
    // shape bends the curve: shape 2 maps n 0.5 to a quarter of the range.
    double v = minimum + (maximum - minimum) * std::pow(n, shape);
    // Kinds other than continuous round to the nearest step: with range 0..2, n 0.6 gives 1.2 and
    // then 1, and n 0.8 gives 2.
    if (kind != KindContinuous) v = std::floor(v / step + 0.5) * step;
    if (v >= maximum) v = maximum;
    return v;
}

void IParameter::SetFromNormalized(double n)
{
    // A host glitch (NaN or infinity) must not poison the value: keep the last one.
    if (!std::isfinite(n)) return;
    value = ValueForNormalized(n);
}

double IParameter::ToNormalized(double v) const
{
    if (std::isnan(v) || v < minimum) v = minimum;
    else if (v > maximum) v = maximum;
    return std::pow((v - minimum) / (maximum - minimum), 1.0 / shape);
}

void IParameter::FormatForHost(double x, bool isNormalized, char* out, std::size_t outSize) const
{
    if (!out || outSize == 0) return;
    // A normalised input goes through the same curve but is not rounded to the step.
    if (isNormalized) x = minimum + (maximum - minimum) * std::pow(x, shape);
    if (ValueTextCount() > 0) {
        const std::int32_t t = TruncateToInt32(x);
        for (int i = 0; i < ValueTextCount(); ++i) {
            const IValueText* e = Entry(i);
            // The first entry for the truncated value decides; an empty text ends the search, and
            // the number is shown instead.
            if (e->value == t) {
                if (e->text[0] != '\0') {
                    CopyText(out, outSize, e->text);
                    return;
                }
                break;
            }
        }
    }
    if (negateDisplay) x = -x;
    // Zero and NaN print as "0", so a negated zero never shows as -0.00.
    if (x == 0.0 || std::isnan(x)) {
        CopyText(out, outSize, "0");
        return;
    }
    if (displayPrecision == 0) {
        std::snprintf(out, outSize, "%d", static_cast<int>(TruncateToInt32(x)));
    } else {
        char format[16];
        std::snprintf(format, sizeof format, "%%.%df", static_cast<int>(displayPrecision));
        std::snprintf(out, outSize, format, x);
    }
}

const IParameter::IValueText* IParameter::Entry(int index) const
{
    // Entries sit back to back in the order they were added. The index is not checked, so callers
    // keep it below ValueTextCount.
    return reinterpret_cast<const IValueText*>(valueTexts.Data()) + index;
}

int IParameter::ValueTextCount() const
{
    return valueTexts.Size() / static_cast<std::int32_t>(sizeof(IValueText));
}

const char* IParameter::ValueText(int v) const
{
    // With duplicates, the first entry holding the value wins; no match gives an empty string.
    for (int i = 0; i < ValueTextCount(); ++i)
        if (Entry(i)->value == v) return Entry(i)->text;
    return "";
}

bool IParameter::FindValueForText(const char* text, int& valueOut) const
{
    if (!text) return false;
    for (int i = 0; i < ValueTextCount(); ++i) {
        if (std::strcmp(Entry(i)->text, text) == 0) {
            valueOut = Entry(i)->value;
            return true;
        }
    }
    return false;
}
