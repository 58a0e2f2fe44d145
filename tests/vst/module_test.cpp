// The plug-in library as a host sees it: loaded by path, entered by name.
#include "PluginModule.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using EntryProc = AEffect* (*)(audioMasterCallback);

// The loaded plug-in library, unloaded at the end.
class LoadedModule {
public:
    // The module path comes from the build. The error text is kept for the assertion messages.
    // Callers treat a null handle as a failed load.
    LoadedModule()
    {
        if (!library.Load(TARNWELL_MODULE_PATH)) error = library.Error();
        handle = library.NativeHandle();
    }

    void* Find(const char* name) const { return library.Symbol(name); }

    // Every name the library exports.
    std::set<std::string> Exports() const
    {
        std::set<std::string> names;
#ifdef _WIN32
        // On Windows the module handle is the image's base address. The export names are found by
        // following e_lfanew to the NT headers, then the export data directory, then the array of
        // name offsets, each of which is relative to that base.
        const auto* base = reinterpret_cast<const unsigned char*>(handle);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        // A module without an export directory yields an empty set, which the export test then
        // rejects.
        if (dir.Size == 0) return names;
        const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
        const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
            names.insert(reinterpret_cast<const char*>(base + nameRvas[i]));
#else
        // Elsewhere, the list comes from running nm on the file, with the path in single quotes
        // for the shell. The last space-separated field of each line is the symbol name, so a line
        // such as "0000000000001140 T main" yields "main".
        const std::string command = std::string("nm -D --defined-only '") + TARNWELL_MODULE_PATH + "' 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        // If the command cannot be started, the set is empty and the export test fails instead of
        // crashing.
        if (!pipe) return names;
        char line[1024];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            const std::size_t space = text.rfind(' ');
            std::string name = space == std::string::npos ? text : text.substr(space + 1);
            const std::size_t at = name.find('@'); // symbol version, if any
            if (at != std::string::npos) name.erase(at);
            if (!name.empty()) names.insert(name);
        }
        pclose(pipe);
#endif
        return names;
    }

    vsthost::PluginModule library;
    void* handle = nullptr;
    std::string error;
};

TEST(PluginModule, BothEntryNamesCreateWorkingInstances)
{
    LoadedModule module;
    ASSERT_TRUE(module.handle) << module.error;
    for (const char* name : {"VSTPluginMain", "main"}) {
        SCOPED_TRACE(name);
        const auto entry = reinterpret_cast<EntryProc>(module.Find(name));
        ASSERT_NE(entry, nullptr);
        // The library's own code, not the copy linked into this test program.
        EXPECT_NE(entry, &VSTPluginMain);

        // Two calls to one entry point with a null callback must each return their own working
        // record.
        AEffect* a = entry(nullptr);
        AEffect* b = entry(nullptr);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a, b);
        EXPECT_EQ(a->magic, kEffectMagic);
        EXPECT_EQ(a->uniqueID, FourCharCode('T', 'n', 'w', 'l'));
        EXPECT_EQ(a->numParams, 5);
        EXPECT_EQ(a->dispatcher(a, effGetVstVersion, 0, 0, nullptr, 0.0f), 2400);
        char text[64] = {};
        EXPECT_EQ(a->dispatcher(a, effGetEffectName, 0, 0, text, 0.0f), 1);
        EXPECT_STREQ(text, "Tarnwell");

        // A short session through the library's record.
        a->dispatcher(a, effOpen, 0, 0, nullptr, 0.0f);
        a->dispatcher(a, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        a->dispatcher(a, effSetBlockSize, 0, 256, nullptr, 0.0f);
        // The parameter must read back exactly as written before a block runs through the
        // library's processReplacing.
        a->setParameter(a, 0, 0.25f);
        EXPECT_EQ(a->getParameter(a, 0), 0.25f);
        const BlockOutput out = RunBlock(a, AudioEntry::Replacing, TestSignal(256, 0), TestSignal(256, 1), 256);
        EXPECT_FALSE(AllEqualTo(out.ch[0], 0.25));

        // Both records are closed; b was only created and checked.
        a->dispatcher(a, effClose, 0, 0, nullptr, 0.0f);
        b->dispatcher(b, effClose, 0, 0, nullptr, 0.0f);
    }
}

// The record, texts, a chunk round trip and the host traffic, all through the
// library's own code (the Windows test program runs this against the DLL).
TEST(PluginModule, RecordTextsChunksAndHostTrafficThroughTheLibrary)
{
    LoadedModule module;
    ASSERT_TRUE(module.handle) << module.error;
    const auto entry = reinterpret_cast<EntryProc>(module.Find("VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    RecordingHost host;
    host.productString = "Some Host";
    host.vendorVersion = 50003;
    vsthost::Instance instance;
    // The instance is created through the library's entry point with the recording host, so every
    // request the library makes lands in host.calls.
    ASSERT_TRUE(instance.Create(entry, &host)) << instance.Error();
    AEffect* e = instance.Effect();

    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->numParams, 5);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // Masking effFlagsHasEditor lets the same expectation hold whether or not that flag is set.
    EXPECT_EQ(e->flags & ~effFlagsHasEditor, 0x1018);
    EXPECT_EQ(e->version, 10300);
    EXPECT_EQ(e->uniqueID, FourCharCode('T', 'n', 'w', 'l'));
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->user, nullptr) << "the host finds its instances without touching the record";

    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(host.Opcodes(), (std::vector<VstInt32>{audioMasterGetProductString, audioMasterGetVendorVersion}));
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effSetBlockSize, 0, 128, nullptr, 0.0f);

    const struct {
        VstInt32 opcode, index;
        const char* text;
    } texts[] = {{effGetParamName, 1, "Drive"},   {effGetParamName, 4, "Channel"},
                 {effGetParamDisplay, 0, "0.500"}, {effGetParamDisplay, 4, "Dirty"},
                 {effGetParamLabel, 2, ""},        {effGetProgramNameIndexed, 1, "Clean"},
                 {effGetVendorString, 0, "quillmark"}};
    for (const auto& t : texts) {
        char buffer[64];
        // Prefilling with '#' means an unterminated or unwritten string fails the comparison. An
        // empty label therefore has to be written as an explicit terminator.
        std::memset(buffer, '#', sizeof buffer);
        e->dispatcher(e, t.opcode, t.index, 0, buffer, 0.0f);
        EXPECT_STREQ(buffer, t.text) << "opcode " << t.opcode << " index " << t.index;
    }

    // Automation from the host is not echoed back.
    const std::size_t before = host.calls.size();
    e->setParameter(e, 1, 0.8f);
    e->setParameter(e, 4, 0.0f);
    EXPECT_EQ(host.calls.size(), before);
    EXPECT_EQ(e->getParameter(e, 1), 0.8f);

    void* bytes = nullptr;
    // Index 1 asks for the 48-byte form that the stress test also reads: five doubles from byte 8
    // on, since 8 + 5 × 8 = 48.
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 1, 0, &bytes, 0.0f);
    ASSERT_EQ(size, 48);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, "tffp\0\0\1\0", 8), 0);
    const std::vector<unsigned char> saved(static_cast<unsigned char*>(bytes), static_cast<unsigned char*>(bytes) + 48);
    // Both parameters are changed after saving, so the restore below has something visible to
    // undo.
    e->setParameter(e, 1, 0.1f);
    e->setParameter(e, 4, 1.0f);
    EXPECT_EQ(e->dispatcher(e, effSetChunk, 1, 48, const_cast<unsigned char*>(saved.data()), 0.0f), 1);
    EXPECT_EQ(e->getParameter(e, 1), 0.8f);
    EXPECT_EQ(e->getParameter(e, 4), 0.0f);
    // Processing asks nothing; a restored state asks the host to show its values.
    ASSERT_EQ(host.calls.size(), before + 1);
    EXPECT_EQ(host.calls[before].opcode, audioMasterUpdateDisplay);
}

TEST(PluginModule, ExportsOnlyTheEntryPoint)
{
    LoadedModule module;
    ASSERT_TRUE(module.handle) << module.error;
    EXPECT_EQ(module.Exports(), (std::set<std::string>{"VSTPluginMain", "main"}));
    // Names used inside the library must not resolve through the symbol lookup.
    for (const char* internal : {"denormalSeed", "levelGainScale", "CreatePluginInstance", "TraceTimestamp"})
        EXPECT_EQ(module.Find(internal), nullptr) << internal;
}

} // namespace
