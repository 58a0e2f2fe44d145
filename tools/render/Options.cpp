/*
 * Turns argv into an Options value and throws a usage Failure (exit code 2) at the first bad
 * argument. Arguments are scanned left to right. Bare words, "-" and everything after "--" become
 * positional. Known flags set booleans or pick a single listing action. Every other option must be
 * in the with-value table and takes its value after "=" or from the next argument. Each value is
 * checked against its own range or list before it is stored. A repeated option overwrites the
 * earlier one, except --param and --param-norm, which add up. kUsage holds the usage text that
 * PrintHelp prints first.
 */
#include "Options.h"

#include "Failure.h"
#include "PluginPresets.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace render {
namespace {

// The largest --block, 1,048,576 frames.
constexpr int kMaxBlock = 1 << 20;
// Bounds in Hz for both --rate and --input-rate.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 1000000;
// Both gain options accept any magnitude up to this many decibels, either sign.
constexpr double kMostGainDb = 60.0;

// The whole text must be a decimal integer inside [low, high]. from_chars must reach the end of
// the text, and it takes no leading space or "+", so "48k", " 48000", "+48000" and "" all fail. A
// number too large for int sets an error code and fails the same way. With --rate "500" the error
// reads "wants a whole number from 1000 to 1000000".
int ParseInt(const std::string& option, const std::string& text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw UsageError(option + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + text + "'");
    return value;
}

double ParseDb(const std::string& option, const std::string& text)
{
    double value = 0.0;
    // from_chars does not accept a leading "+", so one is skipped here: "+6" parses as 6, while
    // "-6" is read as it stands.
    const char* begin = text.data() + (text.rfind('+', 0) == 0 ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // Written as !(abs <= 60) so that NaN, which from_chars can parse and which fails every
    // comparison, is rejected along with infinity and anything past 60.
    if (ec != std::errc() || end != text.data() + text.size() || !(std::abs(value) <= kMostGainDb))
        throw UsageError(option + " wants decibels from -60 to +60, not '" + text + "'");
    return value;
}

// One of `names`, any case; returns its index.
std::size_t ParseChoice(const std::string& option, const std::string& text, std::initializer_list<const char*> names)
{
    std::size_t i = 0;
    std::string list;
    for (const char* name : names) {
        // Case is ignored, so "LEFT" matches the second name and returns 1.
        if (EqualsIgnoringCase(text, name)) return i;
        // Builds the list for the error message. For sum, left, right: i=0 adds "'sum'", i=1 adds
        // ", 'left'", i=2 (the last) adds " or 'right'". A match returns before the list is used.
        list += (i ? (i + 1 == names.size() ? " or " : ", ") : "") + std::string("'") + name + "'";
        ++i;
    }
    throw UsageError(option + " wants " + list + ", not '" + text + "'");
}

// Options without a value, matched whole before any "=" split. So "--force=yes" is not found here,
// then splits to "--force", which is not in the with-value table, and fails as unknown.
const char* const kFlags[] = {"--double",  "--about",        "--force",       "--quiet", "-q",
                              "--version", "--list-presets", "--list-params", "-h",      "--help"};
// Options that take a value. Any other argument starting with "-" that is in neither table is an
// unknown option.
const char* const kWithValue[] = {"--plugin",  "--preset",     "--param",      "--param-norm",  "--channel",
                                  "--rate",    "--input-rate", "--block",      "--bits",        "--channels",
                                  "--type",    "--input",      "--input-gain", "--output-gain", "--raw-in",
                                  "--raw-out", "--demo-dir",   "--snapshot",   "--load-preset", "--save-preset",
                                  "--oversample", "-o", "--output-dir", "--scale"};

// Matching is exact and case-sensitive, unlike the values some options take.
bool Listed(const char* const* begin, const char* const* end, const std::string& name)
{
    return std::find_if(begin, end, [&](const char* n) { return name == n; }) != end;
}

} // namespace

Options ParseOptions(int argc, char** argv)
{
    Options o;
    bool optionsEnded = false;
    // Only one listing action per command line. Repeating the same one is allowed: "-h --help"
    // passes, while "--help --version" throws.
    const auto setAction = [&](Action a) {
        if (o.action != Action::Render && o.action != a)
            throw UsageError("--help, --version, --list-presets and --list-params go one at a time");
        o.action = a;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is a file name for stdin or stdout, an empty argument is positional, and
        // after "--" even "-x" is taken as a file name.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (Listed(std::begin(kFlags), std::end(kFlags), arg)) {
            // The chain ends in Help, which only -h and --help reach.
            if (arg == "--double") o.doublePrecision = true;
            else if (arg == "--about") o.about = true;
            else if (arg == "--force") o.force = true;
            else if (arg == "--quiet" || arg == "-q") o.quiet = true;
            else if (arg == "--version") setAction(Action::Version);
            else if (arg == "--list-presets") setAction(Action::ListPresets);
            else if (arg == "--list-params") setAction(Action::ListParams);
            else setAction(Action::Help);
            continue;
        }
        // Options with a value, as "--opt VALUE" or "--opt=VALUE".
        std::string name = arg, value;
        bool haveValue = false;
        // Only long options split at "=", and only at the first one. "--rate=48000" gives name
        // "--rate", and "--param=Drive=0.8" keeps "Drive=0.8" as the value. "-o=dir" stays whole
        // as a name and fails as unknown. "--preset=" gives an empty value that counts as present.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        if (!Listed(std::begin(kWithValue), std::end(kWithValue), name))
            throw UsageError("unknown option '" + name + "' (see --help)");
        if (!haveValue) {
            // The next argument is taken as the value even when it starts with "-", which is how
            // "--output-gain -6" gets its negative gain.
            if (i + 1 >= argc) throw UsageError(name + " needs a value (see --help)");
            value = argv[++i];
        }

        if (name == "--plugin") {
            o.plugin = value;
        } else if (name == "--preset") {
            if (value.empty()) throw UsageError("--preset needs an index or a name");
            o.settings.preset = value;
        } else if (name == "--param" || name == "--param-norm") {
            // Requests are appended in command-line order. The last argument marks --param-norm
            // values as normalised.
            o.settings.params.push_back(ParseParamRequest(name, value, name == "--param-norm"));
        } else if (name == "--channel") {
            if (value.empty()) throw UsageError("--channel needs a channel name, such as clean or dirty");
            o.settings.channel = value;
        } else if (name == "--rate") {
            o.rate = ParseInt(name, value, kMinRate, kMaxRate);
        } else if (name == "--input-rate") {
            o.inputRate = ParseInt(name, value, kMinRate, kMaxRate);
        } else if (name == "--block") {
            o.block = ParseInt(name, value, 1, kMaxBlock);
        } else if (name == "--bits") {
            // A false result from ParseBits means the text is not one of the accepted formats.
            o.bits = ParseBits(value);
            if (!o.bits) throw UsageError("--bits wants 16, 24, 32 or f32, not '" + value + "'");
        } else if (name == "--channels") {
            // "1" is index 0, giving Mono; "2" gives Stereo.
            o.channels = ParseChoice(name, value, {"1", "2"}) == 0 ? ChannelMode::Mono : ChannelMode::Stereo;
        } else if (name == "--type") {
            // The text is only checked here and is stored as typed, so "FLAC" keeps its case and
            // "aif" stays separate from "aiff".
            ParseChoice(name, value, {"wav", "flac", "aiff", "aif"});
            o.type = value;
        } else if (name == "--input") {
            static const InputMode modes[] = {InputMode::Sum, InputMode::Left, InputMode::Right};
            // The array follows the order of the names, so "right" at index 2 picks
            // InputMode::Right.
            o.input = modes[ParseChoice(name, value, {"sum", "left", "right"})];
            // Lets later code tell an explicit "--input sum" from the default.
            o.inputChosen = true;
        } else if (name == "--input-gain") {
            o.inputGainDb = ParseDb(name, value);
        } else if (name == "--output-gain") {
            o.outputGainDb = ParseDb(name, value);
        } else if (name == "--raw-in") {
            o.rawIn = value;
        } else if (name == "--raw-out") {
            o.rawOut = value;
        } else if (name == "--demo-dir") {
            o.demoDir = value;
        } else if (name == "--load-preset" || name == "--save-preset") {
            // Both options share one check. The conditional picks which field gets the file: the
            // settings' preset file for loading, savePreset for saving.
            if (!IsPresetFileName(value)) throw UsageError(name + " wants a VST preset file, FILE.fxp or FILE.fxb, not '" + value + "'");
            (name == "--load-preset" ? o.settings.presetFile : o.savePreset) = value;
        } else if (name == "--oversample") {
            static const int factors[] = {1, 2, 4, 8};
            // "4" is index 2, giving factor 4. "1" is accepted too and gives factor 1.
            o.oversample = factors[ParseChoice(name, value, {"1", "2", "4", "8"})];
        } else if (name == "-o" || name == "--output-dir") {
            // An empty folder name is refused here, before any later use of the folder.
            if (value.empty()) throw UsageError(name + " needs a folder");
            o.outputDir = value;
        } else if (name == "--snapshot") {
            if (value.empty()) throw UsageError("--snapshot needs a file name");
            o.snapshot = value;
        } else if (name == "--scale") {
            // The editor's steps: a quarter from 1 to 3.
            double scale = 0.0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), scale);
            // The quarter test multiplies by 4 and compares with the floor. 1.25 gives 5, which
            // passes; 1.3 gives 5.2, which fails. Quarters are exact in binary, so valid values
            // compare exactly. The negated range test also rejects NaN.
            if (ec != std::errc() || end != value.data() + value.size() || !(scale >= 1.0 && scale <= 3.0) ||
                scale * 4.0 != std::floor(scale * 4.0))
                throw UsageError("--scale wants 1, 1.25, 1.5 ... 3 (steps of 0.25), not '" + value + "'");
            o.scale = scale;
        }
    }
    // Only each value is checked. How many positional names there are, and how options combine, is
    // not checked here.
    return o;
}

// PrintHelp prints this first, then the loaded plug-in's details and the examples.
const char* const kUsage = R"(usage: tarnwell-render [options] IN OUT        render IN through the plug-in into OUT
       tarnwell-render [options] IN... -o DIR  render each IN into DIR under its own name
       tarnwell-render [options]               render the built-in demo riff
       tarnwell-render --snapshot PANEL.png    draw the plug-in's panel
       tarnwell-render --list-presets | --list-params | --version | --help

IN and OUT are sound files; '-' is stdin or stdout (WAV, FLAC, AIFF or raw in;
WAV out unless --type says otherwise).

Sound:
  --load-preset FILE    take the tone from a host's preset file: a program
                        (.fxp) or a bank (.fxb), of parameters or of the
                        plug-in's chunk; --preset then picks within a bank
  --preset N|NAME       load a preset by index or name
  --param NAME=VALUE    set a parameter in its own units or texts, as the
                        plug-in shows them (Drive=0.8, Channel=Clean); repeatable
  --param-norm NAME=V   set a parameter to a normalised value 0..1, as a host does
  --channel NAME        set the "Channel" parameter (clean or dirty)
  --input sum|left|right  what a stereo IN feeds the plug-in: both channels
                        (default; Tarnwell sums them), or one of them
  --input-gain DB       gain before the plug-in (-60 to +60)
  --output-gain DB      gain after the plug-in (-60 to +60)
Output:
  --bits 16|24|32|f32   sample format of OUT; 16-bit is dithered. Default: IN's
                        (FLAC: 16 or 24), else 32-bit float WAV, 24-bit FLAC/AIFF
  --channels 1|2        mono (the two outputs averaged) or stereo. Default: mono
                        while the plug-in's two outputs are identical, as
                        Tarnwell's are
  --type wav|flac|aiff  format of OUT when it is '-'; with -o, of every file
  --force               replace OUT even when it is read-only; with -o, replace
                        files already in DIR
  --save-preset FILE    save the tone used (after --load-preset, --preset and
                        --param) as FILE.fxp (program) or FILE.fxb (bank), as a
                        host saves it; with no IN, only the file is written
  -o, --output-dir DIR  render every IN into DIR (made if missing): one line per
                        file, a summary, exit 1 if any file failed
Rates and processing:
  --rate R              convert IN to R Hz and render at R (default: IN's rate)
  --input-rate R        take IN to be at R Hz, whatever its header says (raw IN:
                        default --rate, else 44100); nothing is converted
  --block N             frames per processing call (default 512)
  --double              process in double precision
  --oversample 2|4|8    run the plug-in at 2, 4 or 8 times the rate, between
                        best-quality conversions up and back: the Dirty
                        channel's clipping aliases far less (a high note's
                        inharmonic tones 14 dB lower at 4x), at 40 to 150 times
                        the cost of a plain render (still faster than real time)
  --plugin PATH         plug-in library (default: the Tarnwell plug-in of this build)
Files:
  --raw-in FILE|-       read interleaved little-endian float64 stereo instead of IN
  --raw-out FILE|-      write interleaved little-endian float64 stereo instead of OUT
  --demo-dir DIR        folder for the demo's files (default: out)
  --snapshot FILE.png   draw the panel of the Tarnwell plug-in built into this
                        program, headless, at --preset/--param/--channel
  --about               with --snapshot: show the about panel
  --scale S             with --snapshot: draw at S times the size (1 to 3 in
                        steps of 0.25; 2 uses the artwork drawn at 2x)
Information:
  -q, --quiet           no status text, only warnings and errors (on stderr)
  --list-presets        the plug-in's presets with their values
  --list-params         the plug-in's parameters with their ranges or texts
  --version             versions of this tool and its libraries
  -h, --help            this text, with the loaded plug-in's presets and parameters

Status text goes to stderr, so stdout can carry audio. Exit codes: 0 done,
1 failed (files, plug-in; with -o, any file), 2 wrong command line or preset
file, 130 interrupted (Ctrl-C), 143 terminated (SIGTERM). A progress bar shows
on a terminal while a render takes longer than a second.
)";

} // namespace render
