#include "PluginHost.h"

#include "Failure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace render {
namespace {

// What the host callback reports. The tool runs one instance at a time, and the
// callback must answer even before the plug-in has handed out its effect record
// (VSTPluginMain may call it with a null effect), so the state is process-wide
// rather than looked up through the effect.
struct HostContext {
    double sampleRate = 44100.0;
    VstInt32 blockSize = 512;
    VstTimeInfo time{};
};
HostContext g_host;

void CopyBounded(void* dest, const char* text, std::size_t capacity)
{
    auto* out = static_cast<char*>(dest);
    const std::size_t n = std::min(std::strlen(text), capacity - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

VstIntPtr HostCallback(AEffect* /*effect*/, VstInt32 opcode, VstInt32 /*index*/, VstIntPtr /*value*/, void* ptr,
                       float /*opt*/)
{
    switch (opcode) {
    case audioMasterVersion:
        return kHostVstVersion;
    case audioMasterGetVendorString:
        if (!ptr) return 0;
        CopyBounded(ptr, kHostVendor, kVstMaxVendorStrLen);
        return 1;
    case audioMasterGetProductString:
        if (!ptr) return 0;
        CopyBounded(ptr, kHostProduct, kVstMaxProductStrLen);
        return 1;
    case audioMasterGetVendorVersion:
        return kHostVendorVersion;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(g_host.sampleRate);
    case audioMasterGetBlockSize:
        return g_host.blockSize;
    case audioMasterGetTime: {
        VstTimeInfo& t = g_host.time;
        t.sampleRate = g_host.sampleRate;
        t.tempo = 120.0;
        t.timeSigNumerator = 4;
        t.timeSigDenominator = 4;
        t.flags = kVstTempoValid | kVstTimeSigValid;
        return reinterpret_cast<VstIntPtr>(&t);
    }
    default: // includes audioMasterCanDo: this host offers no optional features
        return 0;
    }
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

#ifdef _WIN32
std::string LastSystemError()
{
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    // Texts like "%1 is not a valid Win32 application" expect the file name inserted.
    for (std::size_t at; (at = message.find("%1")) != std::string::npos;) message.replace(at, 2, "the file");
    return message;
}
#endif

} // namespace

// ---------------------------------------------------------------- library

PluginLibrary::PluginLibrary(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw Failure("plug-in library '" + path.string() + "' not found");
    // An absolute path keeps the loader from searching its own folders for a bare name.
    path_ = std::filesystem::absolute(path, ec);
    if (ec) path_ = path;

#ifdef _WIN32
    // No message boxes for missing dependencies: the failure is reported below.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(path_.string().c_str());
    SetErrorMode(oldMode);
    if (!module) throw Failure("cannot load plug-in '" + path.string() + "': " + LastSystemError());
    handle_.reset(module);
    FARPROC proc = GetProcAddress(module, "VSTPluginMain");
    if (!proc) proc = GetProcAddress(module, "main");
    if (proc) entry_ = std::bit_cast<EntryProc>(proc);
#else
    handle_.reset(dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle_) {
        const char* why = dlerror();
        throw Failure("cannot load plug-in '" + path.string() + "': " + (why ? why : "unknown reason"));
    }
    void* proc = dlsym(handle_.get(), "VSTPluginMain");
    if (!proc) proc = dlsym(handle_.get(), "main");
    if (proc) entry_ = std::bit_cast<EntryProc>(proc);
#endif
    if (!entry_)
        throw Failure("'" + path.string() + "' is not a VST 2 plug-in: it exports neither VSTPluginMain nor main");
}

void PluginLibrary::Unloader::operator()(void* handle) const noexcept
{
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

// ---------------------------------------------------------------- identity texts

std::string FormatVersion(VstInt32 version)
{
    if (version < 0) return std::to_string(version);
    return std::to_string(version / 10000) + "." + std::to_string(version / 100 % 100) + "." +
           std::to_string(version % 100);
}

std::string FormatUniqueID(VstInt32 id)
{
    const auto bits = static_cast<std::uint32_t>(id);
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(bits >> shift);
        if (!std::isprint(c)) {
            char hex[16];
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
    const std::string name = library.Path().filename().string();
    AEffect* effect = library.entry_(&HostCallback);
    if (!effect) throw Failure("plug-in '" + name + "' returned no effect");
    if (effect->magic != kEffectMagic) {
        char found[16];
        std::snprintf(found, sizeof found, "0x%08X", static_cast<unsigned>(effect->magic));
        // Nothing else in a record without the magic can be trusted, so it is not closed.
        throw Failure("plug-in '" + name + "' returned an effect without the VST 2 magic 'VstP' (found " + found +
                      ")");
    }
    if (!effect->dispatcher) throw Failure("plug-in '" + name + "' returned an effect without a dispatcher");
    effect_ = effect;
    effect_->dispatcher(effect_, effOpen, 0, 0, nullptr, 0.0f);
}

PluginInstance::~PluginInstance()
{
    if (!effect_) return;
    if (started_) Stop();
    effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
    effect_ = nullptr;
}

PluginIdentity PluginInstance::Identity() const
{
    PluginIdentity id;
    id.effectName = Text(effGetEffectName, 0);
    id.vendor = Text(effGetVendorString, 0);
    id.product = Text(effGetProductString, 0);
    id.version = effect_->version;
    id.uniqueID = effect_->uniqueID;
    id.numInputs = effect_->numInputs;
    id.numOutputs = effect_->numOutputs;
    id.numParams = effect_->numParams;
    id.numPrograms = effect_->numPrograms;
    id.flags = effect_->flags;
    return id;
}

bool PluginInstance::CanProcessDouble() const
{
    return (effect_->flags & effFlagsCanDoubleReplacing) && effect_->processDoubleReplacing;
}

void PluginInstance::Start(double sampleRate, int blockSize, bool doublePrecision)
{
    if (doublePrecision && !CanProcessDouble())
        throw Failure("the plug-in cannot process double precision (no effFlagsCanDoubleReplacing)");
    if (!doublePrecision && !effect_->processReplacing && !effect_->process)
        throw Failure("the plug-in has no float processing function");
    if (effect_->numOutputs < 1) throw Failure("the plug-in has no audio outputs");

    g_host.sampleRate = sampleRate;
    g_host.blockSize = blockSize;
    g_host.time = VstTimeInfo{};

    effect_->dispatcher(effect_, effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    effect_->dispatcher(effect_, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
    effect_->dispatcher(effect_, effSetProcessPrecision, 0, doublePrecision ? 1 : 0, nullptr, 0.0f);
    effect_->dispatcher(effect_, effMainsChanged, 0, 1, nullptr, 0.0f);
    effect_->dispatcher(effect_, effStartProcess, 0, 0, nullptr, 0.0f);
    started_ = true;
    doublePrecision_ = doublePrecision;
    blockSize_ = blockSize;

    // Pin counts are read after effOpen, which may have changed them. At least two
    // buffers each way, for plug-ins that touch a second channel regardless.
    const auto ins = static_cast<std::size_t>(std::max(effect_->numInputs, 2));
    const auto outs = static_cast<std::size_t>(std::max(effect_->numOutputs, 2));
    const auto frames = static_cast<std::size_t>(blockSize);
    floatIn_.assign(doublePrecision ? 0 : ins, std::vector<float>(frames));
    floatOut_.assign(doublePrecision ? 0 : outs, std::vector<float>(frames));
    doubleIn_.assign(doublePrecision ? ins : 0, std::vector<double>(frames));
    doubleOut_.assign(doublePrecision ? outs : 0, std::vector<double>(frames));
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
    if (!started_) return;
    effect_->dispatcher(effect_, effStopProcess, 0, 0, nullptr, 0.0f);
    effect_->dispatcher(effect_, effMainsChanged, 0, 0, nullptr, 0.0f);
    started_ = false;
}

std::string PluginInstance::Text(VstInt32 opcode, VstInt32 index) const
{
    // Far larger than the sizes hosts guarantee: some plug-ins copy whole texts.
    std::array<char, 1024> buffer{};
    effect_->dispatcher(effect_, opcode, index, 0, buffer.data(), 0.0f);
    buffer.back() = '\0';
    return buffer.data();
}

std::string PluginInstance::ProgramName(int index) const { return Text(effGetProgramNameIndexed, index); }

int PluginInstance::CurrentProgram() const
{
    return static_cast<int>(effect_->dispatcher(effect_, effGetProgram, 0, 0, nullptr, 0.0f));
}

std::string PluginInstance::CurrentProgramName() const { return Text(effGetProgramName, 0); }

void PluginInstance::SetProgram(int index)
{
    effect_->dispatcher(effect_, effSetProgram, 0, index, nullptr, 0.0f);
}

std::optional<int> PluginInstance::FindProgram(const std::string& name) const
{
    for (int i = 0; i < ProgramCount(); ++i)
        if (EqualsIgnoringCase(ProgramName(i), name)) return i;
    return std::nullopt;
}

std::string PluginInstance::ParamName(int index) const { return Text(effGetParamName, index); }
std::string PluginInstance::ParamDisplay(int index) const { return Text(effGetParamDisplay, index); }
std::string PluginInstance::ParamLabel(int index) const { return Text(effGetParamLabel, index); }

float PluginInstance::GetParam(int index) const
{
    return effect_->getParameter ? effect_->getParameter(effect_, index) : 0.0f;
}

void PluginInstance::SetParam(int index, float normalized)
{
    if (effect_->setParameter) effect_->setParameter(effect_, index, normalized);
}

std::optional<int> PluginInstance::FindParam(const std::string& name) const
{
    for (int i = 0; i < ParamCount(); ++i)
        if (EqualsIgnoringCase(ParamName(i), name)) return i;
    return std::nullopt;
}

void PluginInstance::Process(const std::vector<std::vector<double>>& inputs,
                             std::vector<std::vector<double>>& outputs, int frames)
{
    if (!started_ || frames < 0 || frames > blockSize_ || inputs.size() < 2 || outputs.size() < 2)
        throw Failure("internal error: block of " + std::to_string(frames) + " frames out of bounds");
    const auto n = static_cast<std::size_t>(frames);
    // Output pins beyond the first two are ignored; a mono plug-in feeds both channels.
    const std::size_t secondOut = effect_->numOutputs >= 2 ? 1 : 0;

    if (doublePrecision_) {
        for (std::size_t c = 0; c < doubleIn_.size(); ++c) {
            if (c < 2)
                std::copy_n(inputs[c].begin(), n, doubleIn_[c].begin());
            else
                std::fill_n(doubleIn_[c].begin(), n, 0.0);
        }
        for (auto& b : doubleOut_) std::fill_n(b.begin(), n, 0.0);
        effect_->processDoubleReplacing(effect_, doubleInPtr_.data(), doubleOutPtr_.data(), frames);
        std::copy_n(doubleOut_[0].begin(), n, outputs[0].begin());
        std::copy_n(doubleOut_[secondOut].begin(), n, outputs[1].begin());
    } else {
        for (std::size_t c = 0; c < floatIn_.size(); ++c) {
            for (std::size_t i = 0; i < n; ++i) floatIn_[c][i] = c < 2 ? static_cast<float>(inputs[c][i]) : 0.0f;
        }
        // Zeroed outputs also serve the accumulating process(), the fallback for
        // plug-ins without processReplacing.
        for (auto& b : floatOut_) std::fill_n(b.begin(), n, 0.0f);
        if (effect_->processReplacing && (effect_->flags & effFlagsCanReplacing))
            effect_->processReplacing(effect_, floatInPtr_.data(), floatOutPtr_.data(), frames);
        else if (effect_->process)
            effect_->process(effect_, floatInPtr_.data(), floatOutPtr_.data(), frames);
        else
            effect_->processReplacing(effect_, floatInPtr_.data(), floatOutPtr_.data(), frames);
        std::copy_n(floatOut_[0].begin(), n, outputs[0].begin());
        std::copy_n(floatOut_[secondOut].begin(), n, outputs[1].begin());
    }
    g_host.time.samplePos += frames;
}

} // namespace render
