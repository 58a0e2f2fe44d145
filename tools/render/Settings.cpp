/*
 * Turns command-line preset and parameter requests into plug-in state. Values in a parameter's own
 * units are found by probing: ParamProbe sets the parameter to 101 evenly spaced normalised
 * points, records the trimmed text at each, and restores the old value when it goes out of scope.
 * ChoicesOf decides from that sweep whether the parameter is a short list of texts.
 * ResolveParamValue maps a requested text or number back to a normalised value. ApplySettings
 * applies the preset file, preset, parameters and channel in that order, and each bad name or
 * value becomes a UsageError that lists what there is.
 */
#include "Settings.h"

#include "Failure.h"
#include "FileNames.h"
#include "PluginPresets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace render {
namespace {

// Points at which a parameter is looked at to learn what it shows.
constexpr int kProbeSteps = 100;
// With more distinct texts than this, a parameter counts as continuous.
constexpr std::size_t kMostChoices = 16;

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // Strips spaces and tabs at both ends; text that is all blank gives an empty string.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<double> NumberIn(const std::string& text)
{
    const std::string t = Trimmed(text);
    double value = 0.0;
    // One leading '+' is skipped because from_chars refuses it. The whole trimmed text must then
    // be one finite number, so "1 dB", "inf" and "nan" give nothing.
    const char* begin = t.data() + (t.rfind('+', 0) == 0 ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Half a step of the last digit the text shows: "0.50" is anything within 0.005.
double Resolution(const std::string& text)
{
    const std::string t = Trimmed(text);
    const auto dot = t.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
    // decimals counts every character after the dot: "12.25" gives 2, so 0.005. The 1e-9 factor
    // keeps a difference of exactly half a step inside despite floating-point rounding.
    return 0.5 * std::pow(10.0, -decimals) * (1.0 + 1e-9);
}

// Sets, reads and restores one parameter.
class ParamProbe {
public:
    // The value saved here is put back by the destructor even when probing throws, which is how
    // ParamChoices and ResolveParamValue leave the parameter as it was.
    ParamProbe(PluginInstance& plugin, int index) : plugin_(plugin), index_(index), saved_(plugin.GetParam(index)) {}
    ~ParamProbe() { plugin_.SetParam(index_, saved_); }
    ParamProbe(const ParamProbe&) = delete;
    ParamProbe& operator=(const ParamProbe&) = delete;

    std::string Display(double normalized)
    {
        plugin_.SetParam(index_, static_cast<float>(normalized));
        return Trimmed(plugin_.ParamDisplay(index_));
    }
    std::vector<std::string> Sweep()
    {
        std::vector<std::string> shown;
        // Produces 101 texts; entry k is what the parameter shows at k/100.
        for (int k = 0; k <= kProbeSteps; ++k) shown.push_back(Display(static_cast<double>(k) / kProbeSteps));
        return shown;
    }

private:
    PluginInstance& plugin_;
    int index_;
    float saved_;
};

// Collects distinct texts in first-seen order. It returns empty as soon as there are more than 16,
// or at the end if every text is a number, so a numeric knob with few steps still counts as
// continuous.
std::vector<std::string> ChoicesOf(const std::vector<std::string>& shown)
{
    std::vector<std::string> texts;
    bool allNumbers = true;
    for (const std::string& s : shown) {
        if (std::find(texts.begin(), texts.end(), s) == texts.end()) texts.push_back(s);
        if (!NumberIn(s)) allNumbers = false;
        if (texts.size() > kMostChoices) return {};
    }
    return allNumbers ? std::vector<std::string>{} : texts;
}

std::string Join(const std::vector<std::string>& items, const std::string& last)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " " + last + " " : ", ") + items[i];
    return text;
}

std::string ParamNames(const PluginInstance& plugin)
{
    std::string names;
    for (int i = 0; i < plugin.ParamCount(); ++i) names += (i ? ", " : "") + plugin.ParamName(i);
    // Empty only when the plug-in has no parameters, hence "none".
    return names.empty() ? std::string("none") : names;
}

int FindParamIndex(const PluginInstance& plugin, const std::string& name, const std::string& option)
{
    const auto index = plugin.FindParam(name);
    if (!index)
        throw UsageError(option + ": no parameter named \"" + name + "\" (parameters: " + ParamNames(plugin) + ")");
    return *index;
}

float ParseNormalized(const std::string& what, const std::string& text)
{
    const auto value = NumberIn(text);
    // Both bounds are inclusive; NumberIn has already refused non-numbers and infinities.
    if (!value || *value < 0.0 || *value > 1.0)
        throw UsageError(what + " wants a normalised value from 0 to 1, not '" + text + "'");
    return static_cast<float>(*value);
}

} // namespace

ParamRequest ParseParamRequest(const std::string& option, const std::string& text, bool normalized)
{
    const auto eq = text.find('=');
    // Splits at the first '=', so the value may itself contain '='. An empty name is refused, but
    // an empty value passes.
    if (eq == std::string::npos || eq == 0) throw UsageError(option + " wants NAME=VALUE, not '" + text + "'");
    return {text.substr(0, eq), text.substr(eq + 1), normalized};
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    // Folds case byte by byte with tolower, so only single-byte letters compare
    // case-insensitively.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int FindPreset(PluginInstance& plugin, const std::string& text)
{
    const int count = plugin.ProgramCount();
    // Text made only of digits is always an index, never a name. A number too large for int fails
    // from_chars and gets the same message as an index past the last preset.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int index = -1;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
        if (ec != std::errc() || index >= count)
            throw UsageError("--preset: preset " + text + " does not exist; the plug-in has " + std::to_string(count) +
                             " presets, 0 to " + std::to_string(count - 1) + " (see --list-presets)");
        return index;
    }
    // Otherwise the text is treated as a name; on failure the error lists each distinct preset
    // name once, quoted.
    if (const auto found = plugin.FindProgram(text)) return *found;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string n(1, '"');
        n += plugin.ProgramName(i);
        n += '"';
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    throw UsageError("--preset: no preset named \"" + text +
                     "\" (presets: " + (names.empty() ? std::string("none") : Join(names, "and")) + ")");
}

std::vector<std::string> ParamChoices(PluginInstance& plugin, int index)
{
    ParamProbe probe(plugin, index);
    return ChoicesOf(probe.Sweep());
}

std::string DescribeParamRange(PluginInstance& plugin, int index)
{
    ParamProbe probe(plugin, index);
    const std::vector<std::string> shown = probe.Sweep();
    const std::vector<std::string> choices = ChoicesOf(shown);
    // Shows the choice list when there is one, otherwise the texts at the two ends of the sweep.
    if (!choices.empty()) return Join(choices, "or");
    return shown.front() + " to " + shown.back();
}

float ResolveParamValue(PluginInstance& plugin, int index, const std::string& text)
{
    const std::string name = plugin.ParamName(index);
    ParamProbe probe(plugin, index);
    const std::vector<std::string> shown = probe.Sweep();

    // One of its texts: the end of the range that shows it, or the middle of
    // the run of values that do.
    for (int k = 0; k <= kProbeSteps; ++k) {
        // The match ignores case, but the run extends only over exact repeats. Example: if steps
        // 30 to 50 show "Dirty", the result is (30 + 50) / 2 / 100 = 0.4; a run touching step 0 or
        // 100 returns that end exactly.
        if (!EqualsIgnoringCase(shown[static_cast<std::size_t>(k)], text)) continue;
        int last = k;
        while (last < kProbeSteps && shown[static_cast<std::size_t>(last + 1)] == shown[static_cast<std::size_t>(k)])
            ++last;
        if (k == 0) return 0.0f;
        if (last == kProbeSteps) return 1.0f;
        return static_cast<float>((k + last) / 2.0 / kProbeSteps);
    }

    const std::vector<std::string> choices = ChoicesOf(shown);
    const auto wanted = NumberIn(text);
    const auto low = NumberIn(shown.front()), high = NumberIn(shown.back());
    // Text not found in the sweep fails here when the parameter has choices, or when the request
    // or either end is not a number.
    if (!choices.empty() || !wanted || !low || !high) {
        if (!choices.empty())
            throw UsageError("--param " + name + " takes " + Join(choices, "or") +
                             " (or a normalised value with --param-norm), not '" + text + "'");
        throw UsageError("--param " + name + " takes a number from " + shown.front() + " to " + shown.back() +
                         ", not '" + text + "'");
    }
    // Sets the parameter to a point and accepts it when the text shown there is within half a
    // displayed step of the wanted number.
    const auto fits = [&](double normalized) {
        const std::string s = probe.Display(normalized);
        const auto v = NumberIn(s);
        return v && std::abs(*v - *wanted) <= Resolution(s);
    };
    // Parameters shown in 0..1 (Tarnwell's knobs) take the number itself; those
    // shown on a straight scale, the point of that scale.
    if (*wanted >= 0.0 && *wanted <= 1.0 && fits(*wanted)) return static_cast<float>(*wanted);
    if (*high != *low) {
        // Example: ends "-24.0" and "24.0" with 6 wanted give (6 + 24) / 48 = 0.625, accepted if
        // the plug-in shows 6.0 there.
        const double linear = (*wanted - *low) / (*high - *low);
        if (linear >= 0.0 && linear <= 1.0 && fits(linear)) return static_cast<float>(linear);
    }

    // Otherwise the middle of the values that show the number, found by halving
    // on the assumption that what the parameter shows grows or falls steadily.
    const bool rising = *high >= *low;
    // A point whose text is not a number reads as the low end.
    const auto shownAt = [&](double n) { return NumberIn(probe.Display(n)).value_or(*low); };
    const auto edge = [&](bool upper) {
        double a = 0.0, b = 1.0;
        // Bisects [0, 1] forty times, keeping a short of the edge and b beyond it. The lower edge
        // returns b and the upper edge returns a, so on a steady scale both lie on points that
        // show the wanted number.
        for (int i = 0; i < 40; ++i) {
            const double m = 0.5 * (a + b);
            const double v = shownAt(m);
            const double tolerance = Resolution(probe.Display(m));
            // lower edge: first value at or past the number; upper edge: last value not past it.
            const bool past = upper ? (rising ? v > *wanted + tolerance : v < *wanted - tolerance)
                                    : (rising ? v >= *wanted - tolerance : v <= *wanted + tolerance);
            (past ? b : a) = m;
        }
        return upper ? a : b;
    };
    const double n = 0.5 * (edge(false) + edge(true));
    // A number inside the range that no point shows, such as one between two display steps, fails
    // this check at the midpoint.
    if (!fits(n))
        throw UsageError("--param " + name + " takes a number from " + shown.front() + " to " + shown.back() +
                         ", not '" + text + "'");
    return static_cast<float>(n);
}

std::optional<int> ApplySettings(PluginInstance& plugin, const Settings& settings)
{
    std::optional<int> preset;
    // After a file loads, the preset reported is the plug-in's current program; a --preset that
    // follows then picks within the loaded bank.
    if (settings.presetFile) {
        const PresetFile file = ReadPresetFile(*settings.presetFile);
        if (settings.preset && !file.bank)
            throw UsageError("--preset picks a program within a bank; " + Quoted(*settings.presetFile) +
                             " holds a single program");
        LoadPresetFile(plugin, file, *settings.presetFile);
        preset = plugin.CurrentProgram();
    }
    if (settings.preset) {
        preset = FindPreset(plugin, *settings.preset);
        plugin.SetProgram(*preset);
    }
    // Requests apply in command-line order, so a parameter named twice ends with the later value.
    for (const ParamRequest& p : settings.params) {
        const int index = FindParamIndex(plugin, p.name, p.normalized ? "--param-norm" : "--param");
        const float value = p.normalized ? ParseNormalized("--param-norm " + p.name, p.value)
                                         : ResolveParamValue(plugin, index, p.value);
        plugin.SetParam(index, value);
    }
    if (settings.channel) {
        const auto index = plugin.FindParam("Channel");
        if (!index)
            throw UsageError("--channel: the plug-in has no \"Channel\" parameter (parameters: " + ParamNames(plugin) +
                             ")");
        // The Channel texts come from ParamChoices; a continuous Channel parameter gives no
        // choices, so any --channel fails with the generic hint.
        std::vector<std::string> choices = ParamChoices(plugin, *index);
        const auto match = std::find_if(choices.begin(), choices.end(),
                                        [&](const std::string& c) { return EqualsIgnoringCase(c, *settings.channel); });
        if (match == choices.end())
            throw UsageError("--channel takes " +
                             (choices.empty() ? std::string("a channel name") : Join(choices, "or")) + ", not '" +
                             *settings.channel + "'");
        // Resolving the matched choice text selects the middle of the run of values that show it.
        plugin.SetParam(*index, ResolveParamValue(plugin, *index, *match));
    }
    return preset;
}

} // namespace render
