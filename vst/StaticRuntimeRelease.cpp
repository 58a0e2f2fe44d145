// Built only where the C++ runtime is linked into the plug-in library itself.
//
// That runtime reserves an emergency pool for exceptions (about 73 kB) when the
// library is loaded and never gives it back: a host that loads and unloads the
// library would lose the pool on every cycle. The runtime exports one hook that
// frees it; this calls it as the library is unloaded.
//
// Where the process shares one C++ runtime, the pool is that runtime's and must
// be left alone, which is why this file is not in every build.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {
struct StaticRuntimeRelease {
    ~StaticRuntimeRelease() { __gnu_cxx::__freeres(); }
};

// The earliest priority a program may use: constructed before every other static
// object of the library, so destroyed after all of them, when no code of the
// library can throw any more.
__attribute__((init_priority(101))) StaticRuntimeRelease release;
} // namespace
