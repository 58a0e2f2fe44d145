/*
 * Loads a VST 2 library and drives one effect instance through its own host object, adapting the
 * render's two double channels to the plug-in's pins and precision. PluginLibrary checks the file
 * and loads the module. PluginInstance is created from that module's entry point, or from one
 * linked into this program, with the host's identity and transport set, and is then opened. Start
 * sets rate, block size and precision, switches processing on and allocates the buffers. Process
 * then runs block by block and advances the host's position, and Stop switches processing off.
 * Program and parameter calls are passed to the instance, with name lookups ignoring case.
 */
#include "PluginHost.h"

#include "Failure.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

namespace render {
namespace {

// Strings of different lengths are never equal. Characters are compared after tolower in the
// current C locale.
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// ---------------------------------------------------------------- library

PluginLibrary::PluginLibrary(const std::filesystem::path& path)
{
    std::error_code ec;
    // A missing path and a directory both give the same not-found message; the error code is not
    // reported.
    if (!std::filesystem::is_regular_file(path, ec)) throw Failure("plug-in library '" + path.string() + "' not found");
    if (!module_.Load(path.string())) {
        // A library that loads but lacks an entry point gets its own message, separate from other
        // load failures.
        if (module_.Problem() == vsthost::LoadProblem::NoEntryPoint)
            throw Failure("'" + path.string() + "' is not a VST 2 plug-in: it exports neither VSTPluginMain nor main");
        throw Failure("cannot load plug-in '" + path.string() + "': " + module_.Error());
    }
    // Keeps the path the module reports rather than the argument.
    path_ = module_.Path();
}

// ---------------------------------------------------------------- identity texts

std::string FormatVersion(VstInt32 version)
{
    // Negative values are shown as plain numbers, since the digit split only makes sense for
    // non-negative ones.
    if (version < 0) return std::to_string(version);
    // For example, 10300 gives 1, 3 and 0, so "1.3.0", and 2415 gives "0.24.15".
    return std::to_string(version / 10000) + "." + std::to_string(version / 100 % 100) + "." +
           std::to_string(version % 100);
}

std::string FormatUniqueID(VstInt32 id)
{
    // Unsigned, so the shifts are well defined. Bytes are taken from the most significant down.
    const auto bits = static_cast<std::uint32_t>(id);
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(bits >> shift);
        // A single unprintable byte makes the whole id hexadecimal. For example, 0x41420001 stops
        // at its third byte and gives "0x41420001".
        if (!std::isprint(c)) {
            char hex[16];
            // "0x" plus eight digits plus the terminator is 11 characters, which fits in 16.
            std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(bits));
            return hex;
        }
        text += static_cast<char>(c);
    }
    return text;
}

// ---------------------------------------------------------------- instance

PluginInstance::PluginInstance(const PluginLibrary& library)
{
    // Messages name the plug-in by its library's file name.
    Create(library.module_.Entry(), library.Path().filename().string());
}

PluginInstance::PluginInstance(vsthost::EntryProc entry, const std::string& name) { Create(entry, name); }

void PluginInstance::Create(vsthost::EntryProc entry, const std::string& name)
{
    // A render has no use for the record of requests, which would only grow.
    host_.Traffic().SetEnabled(false);
    // The host's identity and a 120 BPM 4/4 transport are configured before Create hands the host
    // to the plug-in.
    host_.SetProductString(kHostProduct);
    host_.SetVendorString(kHostVendor);
    host_.SetVendorVersion(kHostVendorVersion);
    host_.SetTransport(120.0, 4, 4);
    // Open runs only after a successful Create; a failure throws with the instance's error text.
    if (!instance_.Create(entry, &host_)) throw Failure("plug-in '" + name + "': " + instance_.Error());
    instance_.Open();
}

PluginIdentity PluginInstance::Identity() const
{
    // Counts and flags are read at call time, so they reflect any change the plug-in made when it
    // was opened.
    const AEffect& effect = *instance_.Effect();
    PluginIdentity id;
    id.effectName = instance_.EffectName();
    id.vendor = instance_.VendorString();
    id.product = instance_.ProductString();
    id.version = effect.version;
    id.uniqueID = effect.uniqueID;
    id.numInputs = effect.numInputs;
    id.numOutputs = effect.numOutputs;
    id.numParams = effect.numParams;
    id.numPrograms = effect.numPrograms;
    id.flags = effect.flags;
    return id;
}

bool PluginInstance::CanProcessDouble() const { return instance_.CanDoubleReplace(); }

void PluginInstance::Start(double sampleRate, int blockSize, bool doublePrecision)
{
    const AEffect& effect = *instance_.Effect();
    // All checks come before any call to the plug-in, so a refused Start leaves it untouched.
    if (doublePrecision && !CanProcessDouble())
        throw Failure("the plug-in cannot process double precision (no effFlagsCanDoubleReplacing)");
    // Float rendering needs either processReplacing or the accumulating process; Process picks
    // between them.
    if (!doublePrecision && !effect.processReplacing && !effect.process)
        throw Failure("the plug-in has no float processing function");
    if (effect.numOutputs < 1) throw Failure("the plug-in has no audio outputs");

    // The position is reset to 0, so the host's time starts at the beginning of the render.
    host_.SetAudioSettings(sampleRate, blockSize);
    host_.SetPosition(0.0);

    // The interface carries the sample rate as a float. Rate, block size and precision are set
    // before Resume.
    instance_.SetSampleRate(static_cast<float>(sampleRate));
    instance_.SetBlockSize(blockSize);
    instance_.SetProcessPrecision(doublePrecision);
    instance_.Resume();
    instance_.StartProcess();
    started_ = true;
    doublePrecision_ = doublePrecision;
    blockSize_ = blockSize;

    // Pin counts are read after effOpen, which may have changed them. At least two
    // buffers each way, for plug-ins that touch a second channel regardless.
    const auto ins = static_cast<std::size_t>(std::max(effect.numInputs, 2));
    const auto outs = static_cast<std::size_t>(std::max(effect.numOutputs, 2));
    const auto frames = static_cast<std::size_t>(blockSize);
    // Only the precision in use gets buffers; the other pair is emptied. A plug-in with 1 input
    // and 1 output gets 2 and 2, and one with 6 outputs gets 6.
    floatIn_.assign(doublePrecision ? 0 : ins, std::vector<float>(frames));
    floatOut_.assign(doublePrecision ? 0 : outs, std::vector<float>(frames));
    doubleIn_.assign(doublePrecision ? ins : 0, std::vector<double>(frames));
    doubleOut_.assign(doublePrecision ? outs : 0, std::vector<double>(frames));
    // The pointer arrays are rebuilt after every assign, because assign replaces the buffers and
    // old pointers would be left dangling.
    floatInPtr_.clear();
    floatOutPtr_.clear();
    doubleInPtr_.clear();
    doubleOutPtr_.clear();
    for (auto& b : floatIn_) floatInPtr_.push_back(b.data());
    for (auto& b : floatOut_) floatOutPtr_.push_back(b.data());
    for (auto& b : doubleIn_) doubleInPtr_.push_back(b.data());
    for (auto& b : doubleOut_) doubleOutPtr_.push_back(b.data());
}

void PluginInstance::Stop()
{
    // Calling Stop without Start, or twice, does nothing. Otherwise it reverses Start:
    // StopProcess, then Suspend.
    if (!started_) return;
    instance_.StopProcess();
    instance_.Suspend();
    started_ = false;
}

std::string PluginInstance::ProgramName(int index) const { return instance_.ProgramNameIndexed(index); }
int PluginInstance::CurrentProgram() const { return instance_.Program(); }
std::string PluginInstance::CurrentProgramName() const { return instance_.ProgramName(); }
void PluginInstance::SetProgram(int index) { instance_.SetProgram(index); }

void PluginInstance::SetProgramName(const std::string& name)
{
    // Zero-filled to at least the size hosts promise, for plug-ins that copy
    // the whole of it.
    std::vector<char> text(std::max(kVstMaxProgNameLen, name.size() + 1), '\0');
    name.copy(text.data(), name.size());
    instance_.Dispatch(effSetProgramName, 0, 0, text.data());
}

std::optional<int> PluginInstance::FindProgram(const std::string& name) const
{
    // A linear search where the first match wins among duplicates. With no programs the result is
    // nullopt.
    for (int i = 0; i < ProgramCount(); ++i)
        if (EqualsIgnoringCase(ProgramName(i), name)) return i;
    return std::nullopt;
}

std::string PluginInstance::ParamName(int index) const { return instance_.ParameterName(index); }
std::string PluginInstance::ParamDisplay(int index) const { return instance_.ParameterDisplay(index); }
std::string PluginInstance::ParamLabel(int index) const { return instance_.ParameterLabel(index); }
float PluginInstance::GetParam(int index) const { return instance_.GetParameter(index); }
void PluginInstance::SetParam(int index, float normalized) { instance_.SetParameter(index, normalized); }

std::optional<int> PluginInstance::FindParam(const std::string& name) const
{
    for (int i = 0; i < ParamCount(); ++i)
        if (EqualsIgnoringCase(ParamName(i), name)) return i;
    return std::nullopt;
}

void PluginInstance::Process(const std::vector<std::vector<double>>& inputs, std::vector<std::vector<double>>& outputs,
                             int frames)
{
    // Zero frames is allowed. Each of the first two input and output channels must hold at least
    // `frames` samples, which is not checked here.
    if (!started_ || frames < 0 || frames > blockSize_ || inputs.size() < 2 || outputs.size() < 2)
        throw Failure("internal error: block of " + std::to_string(frames) + " frames out of bounds");
    const auto n = static_cast<std::size_t>(frames);
    // Output pins beyond the first two are ignored; a mono plug-in feeds both channels.
    const std::size_t secondOut = instance_.Effect()->numOutputs >= 2 ? 1 : 0;

    if (doublePrecision_) {
        for (std::size_t c = 0; c < doubleIn_.size(); ++c) {
            // Pins beyond the first two are fed silence, refilled on each block.
            if (c < 2) std::copy_n(inputs[c].begin(), n, doubleIn_[c].begin());
            else std::fill_n(doubleIn_[c].begin(), n, 0.0);
        }
        // Outputs are cleared before each call, so no sample from an earlier block can carry over.
        for (auto& b : doubleOut_) std::fill_n(b.begin(), n, 0.0);
        instance_.ProcessDoubleReplacing(doubleInPtr_.data(), doubleOutPtr_.data(), frames);
        std::copy_n(doubleOut_[0].begin(), n, outputs[0].begin());
        std::copy_n(doubleOut_[secondOut].begin(), n, outputs[1].begin());
    } else {
        for (std::size_t c = 0; c < floatIn_.size(); ++c) {
            for (std::size_t i = 0; i < n; ++i) floatIn_[c][i] = c < 2 ? static_cast<float>(inputs[c][i]) : 0.0f;
        }
        // Zeroed outputs also serve the accumulating process(), the fallback for
        // plug-ins without replacing processing.
        for (auto& b : floatOut_) std::fill_n(b.begin(), n, 0.0f);
        // Replacing is used when it is available, or when accumulating is not either.
        if (instance_.CanReplace() || !instance_.CanAccumulate())
            instance_.ProcessReplacing(floatInPtr_.data(), floatOutPtr_.data(), frames);
        else instance_.ProcessAccumulating(floatInPtr_.data(), floatOutPtr_.data(), frames);
        std::copy_n(floatOut_[0].begin(), n, outputs[0].begin());
        std::copy_n(floatOut_[secondOut].begin(), n, outputs[1].begin());
    }
    // The host's position moves by the frames actually processed, so the next block's time
    // information follows on.
    host_.AdvancePosition(frames);
}

} // namespace render
