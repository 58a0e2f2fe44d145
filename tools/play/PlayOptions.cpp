/*
 * Turns tarnwell-play's command line into PlayOptions, throwing render::UsageError for anything
 * unknown, missing or malformed, and holds the help text. Flags without values are matched first.
 * Anything else must be in kWithValue, given as "--opt VALUE" or "--opt=VALUE". Sound options fill
 * o.settings, with parameter requests parsed by render::ParseParamRequest and preset files checked
 * by render::IsPresetFileName. Port options fill input and outputs and are refused together with
 * --no-connect.
 */
#include "PlayOptions.h"

#include "PluginPresets.h"

#include "Failure.h"

#include <algorithm>
#include <iterator>

namespace play {
namespace {

using render::UsageError;

// Splits --output's value at commas, so "a,b" gives {"a", "b"}. An empty piece, as in "a,", ",b"
// or "", is a usage error, and so are more than two pieces, as in "a,b,c".
std::vector<std::string> SplitPorts(const std::string& text)
{
    std::vector<std::string> ports;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        ports.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (ports.size() > 2 || std::any_of(ports.begin(), ports.end(), [](const std::string& p) { return p.empty(); }))
        throw UsageError("--output wants PORT or LEFT,RIGHT, not '" + text + "'");
    return ports;
}

// The only options that take a value; any other argument not matched as a flag is rejected.
const char* const kWithValue[] = {"--plugin", "--preset",      "--param", "--param-norm",
                                  "--input",  "--load-preset", "--output"};

} // namespace

PlayOptions ParsePlayOptions(int argc, char** argv)
{
    PlayOptions o;
    bool connectionsNamed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") o.help = true;
        else if (arg == "--version") o.version = true;
        else if (arg == "--no-gui") o.gui = false;
        else if (arg == "--fresh") o.fresh = true;
        else if (arg == "--no-connect") o.connect = false;
        else {
            // Options with a value, as "--opt VALUE" or "--opt=VALUE".
            std::string name = arg, value;
            const auto eq = arg.find('=');
            // Only arguments starting with "--" are split at '='; "-x=1" stays whole and is
            // reported as an unknown option.
            const bool inline_ = arg.rfind("--", 0) == 0 && eq != std::string::npos;
            if (inline_) name = arg.substr(0, eq);
            // The message turns on a leading '-': "-q" is an unknown option, while "foo" is an
            // unexpected argument.
            if (std::find(std::begin(kWithValue), std::end(kWithValue), name) == std::end(kWithValue))
                throw UsageError(arg.rfind('-', 0) == 0 ? "unknown option '" + name + "' (see --help)"
                                                        : "unexpected argument '" + arg + "' (see --help)");
            // An inline value may be empty. The separate form takes the next argument as it
            // stands, even one that starts with '-'.
            if (inline_) value = arg.substr(eq + 1);
            else if (i + 1 < argc) value = argv[++i];
            else throw UsageError(name + " needs a value (see --help)");

            // When an option repeats, the last --plugin, --preset, --load-preset, --input or
            // --output wins. Each --param or --param-norm is appended in order instead.
            if (name == "--plugin") o.plugin = value;
            else if (name == "--preset") {
                if (value.empty()) throw UsageError("--preset needs an index or a name");
                o.settings.preset = value;
            } else if (name == "--param" || name == "--param-norm")
                o.settings.params.push_back(render::ParseParamRequest(name, value, name == "--param-norm"));
            else if (name == "--load-preset") {
                if (!render::IsPresetFileName(value))
                    throw UsageError("--load-preset wants a VST preset file, FILE.fxp or FILE.fxb, not '" + value + "'");
                o.settings.presetFile = value;
            }
            else if (name == "--input") {
                if (value.empty()) throw UsageError("--input needs a port name");
                o.input = value;
                connectionsNamed = true;
            } else {
                // Only --output is left of kWithValue by this point.
                o.outputs = SplitPorts(value);
                connectionsNamed = true;
            }
        }
    }
    // Checked after the loop, so the order of --no-connect and the port options makes no
    // difference.
    if (!o.connect && connectionsNamed)
        throw UsageError("--no-connect leaves every connection to you: drop --input and --output, or it");
    return o;
}

const char* const kPlayUsage = R"(usage: tarnwell-play [options]

Plays through the Tarnwell amplifier live, as a JACK client named "Tarnwell"
with one input ("in", the guitar) and two outputs ("out_left", "out_right").
The panel opens in a window; closing it, Ctrl-C or SIGTERM ends the program.

Sound:
  --load-preset FILE    take the tone from a DAW's preset file (.fxp, or .fxb
                        with --preset picking its program)
  --preset N|NAME       start from a preset, by index or name
  --param NAME=VALUE    set a parameter in its own units or texts (Drive=0.8,
                        Channel=Clean); repeatable, applied after --preset
  --param-norm NAME=V   set a parameter to a normalised value 0..1
  --fresh               start from the plug-in's start-up values instead of
                        the settings saved when the program last ended
Connections:
  --input PORT          take the guitar from PORT (default: the first physical
                        capture port)
  --output L[,R]        play to these ports (default: the first two physical
                        playback ports); one port takes the left output only
  --no-connect          connect nothing; leave it to a patchbay
Other:
  --no-gui              no window: the amplifier as the options set it, until
                        Ctrl-C or SIGTERM
  --plugin PATH         plug-in library (default: the Tarnwell plug-in beside
                        this program, of its build, or in ~/.vst)
  --version             this program's version
  -h, --help            this text

The settings are saved in ${XDG_CONFIG_HOME:-~/.config}/tarnwell/ when the
program ends. JACK_DEFAULT_SERVER names a JACK server other than the default.
Status (rate, period, connections, xruns) goes to stderr. Exit codes: 0 ended
normally, 1 failed (no JACK server, the server went away, plug-in), 2 wrong
command line.
)";

} // namespace play
