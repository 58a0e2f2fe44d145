// A plug-in library for the loader tests. Its record names the product string the
// host gave while the entry point ran, so a test sees that the callback reached
// its host across the library boundary.
//
// Built in variants: FIXTURE_MAIN_ONLY exports the entry point under the name
// "main" only, FIXTURE_NO_ENTRY exports no entry point at all.
#include "Vst2Abi.h"

#include <cstring>

namespace {

struct Fixture {
    AEffect effect{};
    char product[kVstMaxProductStrLen] = {};
};

VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    auto* f = static_cast<Fixture*>(e->object);
    if (opcode == effClose) {
        delete f;
        return 0;
    }
    if (opcode == effGetEffectName && ptr) {
        std::memcpy(ptr, f->product, sizeof f->product);
        return 1;
    }
    return 0;
}

[[maybe_unused]] AEffect* Create(audioMasterCallback host)
{
    auto* f = new Fixture;
    if (host) host(nullptr, audioMasterGetProductString, 0, 0, f->product, 0.0f);
    f->product[sizeof f->product - 1] = '\0';
    f->effect.magic = kEffectMagic;
    f->effect.dispatcher = &Dispatch;
    f->effect.object = f;
    return &f->effect;
}

} // namespace

// Exported by the build: every symbol of these libraries is visible.
#if defined(FIXTURE_MAIN_ONLY)
extern "C" AEffect* FixtureMain(audioMasterCallback host) __asm__("main");
extern "C" AEffect* FixtureMain(audioMasterCallback host) { return Create(host); }
#elif defined(FIXTURE_NO_ENTRY)
extern "C" int FixtureVersion() { return 1; }
#else
extern "C" AEffect* VSTPluginMain(audioMasterCallback host) { return Create(host); }
#endif
