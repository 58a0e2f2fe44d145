#pragma once
// Loading a VST 2 plug-in library and driving one effect instance through the
// binary interface only.
#include "Host.h"
#include "Instance.h"
#include "PluginModule.h"
#include "Vst2Abi.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace render {

// The identity strings the host callback hands out.
inline constexpr const char* kHostProduct = "tarnwell-render";
inline constexpr const char* kHostVendor = "Tarnwell developers";
inline constexpr VstInt32 kHostVendorVersion = 1000;

// The plug-in library, loaded for the lifetime of this object. Instances made from
// it must be destroyed before it.
class PluginLibrary {
public:
    explicit PluginLibrary(const std::filesystem::path& path);
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    friend class PluginInstance;

    std::filesystem::path path_;
    vsthost::PluginModule module_;
};

struct PluginIdentity {
    std::string effectName;
    std::string vendor;
    std::string product;
    VstInt32 version = 0;
    VstInt32 uniqueID = 0;
    VstInt32 numInputs = 0;
    VstInt32 numOutputs = 0;
    VstInt32 numParams = 0;
    VstInt32 numPrograms = 0;
    VstInt32 flags = 0;
};

// Decimal version 10300 -> "1.3.0".
std::string FormatVersion(VstInt32 version);
// Four-character code as text, or hexadecimal when it is not printable.
std::string FormatUniqueID(VstInt32 id);

// One effect instance: created and opened by the constructor, suspended and closed
// by the destructor.
class PluginInstance {
public:
    explicit PluginInstance(const PluginLibrary& library);
    // From an entry point linked into this program; `name` is used in messages.
    PluginInstance(vsthost::EntryProc entry, const std::string& name);
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    PluginIdentity Identity() const;
    bool CanProcessDouble() const;

    // Sample rate, block size, precision, then switched on and ready for Process.
    void Start(double sampleRate, int blockSize, bool doublePrecision);
    void Stop();

    int ProgramCount() const { return instance_.Effect()->numPrograms; }
    std::string ProgramName(int index) const;
    int CurrentProgram() const;
    std::string CurrentProgramName() const;
    void SetProgram(int index);
    void SetProgramName(const std::string& name);
    // First program whose name equals `name`, ignoring case.
    std::optional<int> FindProgram(const std::string& name) const;

    int ParamCount() const { return instance_.Effect()->numParams; }
    std::string ParamName(int index) const;
    std::string ParamDisplay(int index) const;
    std::string ParamLabel(int index) const;
    float GetParam(int index) const;
    void SetParam(int index, float normalized);
    std::optional<int> FindParam(const std::string& name) const;

    bool UsesChunks() const { return (instance_.Effect()->flags & effFlagsProgramChunks) != 0; }
    // The plug-in's state as its own bytes: the current program, or the bank.
    // Empty when the plug-in gives none.
    std::vector<std::uint8_t> GetChunk(bool program) const { return instance_.GetChunk(program); }
    // False when the plug-in refuses the bytes.
    bool SetChunk(const std::vector<std::uint8_t>& bytes, bool program) { return instance_.SetChunk(bytes, program); }

    AEffect* Record() const { return instance_.Effect(); }
    // The instance itself, for what this class leaves out: the editor, state chunks.
    vsthost::Instance& VstInstance() { return instance_; }

    // Runs one block of at most the started block size. `inputs` holds two channels
    // (the second may be silence), `outputs` receives two channels; plug-ins with
    // other pin counts are adapted here.
    void Process(const std::vector<std::vector<double>>& inputs, std::vector<std::vector<double>>& outputs, int frames);

private:
    void Create(vsthost::EntryProc entry, const std::string& name);

    // Declared first so that it outlives the instance routed to it.
    vsthost::Host host_;
    vsthost::Instance instance_;
    bool started_ = false;
    bool doublePrecision_ = false;
    int blockSize_ = 0;
    // Host-side channel buffers, as many as the plug-in has pins (at least two).
    std::vector<std::vector<float>> floatIn_, floatOut_;
    std::vector<std::vector<double>> doubleIn_, doubleOut_;
    std::vector<float*> floatInPtr_, floatOutPtr_;
    std::vector<double*> doubleInPtr_, doubleOutPtr_;
};

} // namespace render
