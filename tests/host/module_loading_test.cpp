// Loading plug-in libraries by path: the entry point by either name, failures
// that say why, and paths that are never searched for.
#include "Host.h"
#include "Instance.h"
#include "PluginModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(PluginModule, FindsTheEntryPointByEitherNameAndServesAnInstance)
{
    // Each pair is a fixture library and the one export it is expected to find. The second fixture
    // exports only "main", so Load has to fall back to that name when VSTPluginMain is absent.
    for (const auto& [path, name] : {std::pair{FIXTURE_MODULE, "VSTPluginMain"}, {FIXTURE_MAIN_ONLY_MODULE, "main"}}) {
        SCOPED_TRACE(path);
        vsthost::PluginModule module;
        ASSERT_TRUE(module.Load(path)) << module.Error();
        EXPECT_TRUE(module.Loaded());
        EXPECT_EQ(module.Problem(), vsthost::LoadProblem::None);
        ASSERT_NE(module.Entry(), nullptr);
        // Entry is a function pointer, cast to void* here so it can be compared with the address
        // that Symbol looks up by the export's name.
        EXPECT_EQ(reinterpret_cast<void*>(module.Entry()), module.Symbol(name));
        EXPECT_NE(module.NativeHandle(), nullptr);
        // Path should be absolute, whatever form the fixture path was given in.
        EXPECT_TRUE(fs::path(module.Path()).is_absolute()) << module.Path();

        vsthost::Host host;
        host.SetProductString(std::string("host for ") + name);
        vsthost::Instance instance;
        ASSERT_TRUE(instance.Create(module.Entry(), &host)) << instance.Error();
        // The fixture's effect name should equal this host's product string, which shows the
        // instance really reached this host through the entry point.
        EXPECT_EQ(instance.EffectName(), std::string("host for ") + name);
        // The instance is closed before Unload because its code lives in the library.
        instance.Close();

        module.Unload();
        EXPECT_FALSE(module.Loaded());
        // Once unloaded, Symbol should give null and not look anything up through a dropped
        // handle.
        EXPECT_EQ(module.Symbol(name), nullptr);
    }
}

TEST(PluginModule, SaysWhyALibraryCannotServe)
{
    const fs::path dir = fs::temp_directory_path() / "tarnwell_host_tests";
    fs::create_directories(dir);
    const fs::path text = dir / "not_a_library.dll";
    // A text file with a library's name: loading it has to fail as CannotLoad, just as a missing
    // file does.
    std::ofstream(text) << "not a library\n";

    struct Case {
        std::string path;
        vsthost::LoadProblem problem;
        std::string says;
    };
    const Case cases[] = {
        {(dir / "missing.dll").string(), vsthost::LoadProblem::CannotLoad, "missing.dll"},
        {text.string(), vsthost::LoadProblem::CannotLoad, "not_a_library.dll"},
        {FIXTURE_NO_ENTRY_MODULE, vsthost::LoadProblem::NoEntryPoint, "exports neither VSTPluginMain nor main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        vsthost::PluginModule module(c.path);
        EXPECT_FALSE(module.Loaded());
        EXPECT_EQ(module.Problem(), c.problem);
        // Error has to name the offending file, or in the entry-point case the names that were
        // tried.
        EXPECT_NE(module.Error().find(c.says), std::string::npos) << module.Error();
        EXPECT_EQ(module.Entry(), nullptr);
        EXPECT_EQ(module.NativeHandle(), nullptr) << "nothing stays loaded";
    }
    fs::remove_all(dir);
}

TEST(PluginModule, RelativePathsAreTakenFromTheCurrentFolder)
{
    const fs::path fixture(FIXTURE_MODULE);
    const fs::path before = fs::current_path();
    // The current folder is process-wide, so it is changed back before any assertion can end the
    // test early.
    fs::current_path(fixture.parent_path());
    vsthost::PluginModule local(fixture.filename().string());
    // A system library by bare name: not looked for in the system's folders.
    vsthost::PluginModule system(SYSTEM_LIBRARY_NAME);
    fs::current_path(before);

    EXPECT_TRUE(local.Loaded()) << local.Error();
    EXPECT_TRUE(fs::path(local.Path()).is_absolute()) << local.Path();
    EXPECT_EQ(fs::path(local.Path()).filename(), fixture.filename());
    // A bare name must not fall back to the system's search folders.
    EXPECT_EQ(system.Problem(), vsthost::LoadProblem::CannotLoad);
}

} // namespace
