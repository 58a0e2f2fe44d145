// The plug-in library itself: the entry point comes from the adapter library;
// this unit adds its second exported name, which hosts of the older convention look up.
#include "VstEntry.h"

#ifndef _WIN32
// Windows gets the second name from the .def file.
extern "C" TARNWELL_EXPORT AEffect* VSTPluginMainSecondName(audioMasterCallback hostCallback) __asm__("main");
extern "C" AEffect* VSTPluginMainSecondName(audioMasterCallback hostCallback) { return VSTPluginMain(hostCallback); }
#else
[[maybe_unused]] static AEffect* (*const keepEntry)(audioMasterCallback) = &VSTPluginMain;
#endif
