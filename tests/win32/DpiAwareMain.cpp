// The entry of a test program that runs as DPI-aware hosts do: told the real
// DPI, not 96 with its windows stretched by the system.
#include <gtest/gtest.h>

#include <windows.h>

int main(int argc, char** argv)
{
    SetProcessDPIAware();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
