#pragma once
// libsndfile is optional: the Windows build of the tool has none and then reads
// and writes WAV and raw files only. CMake sets TARNWELL_HAVE_SNDFILE when it is there.
#ifndef TARNWELL_HAVE_SNDFILE
#define TARNWELL_HAVE_SNDFILE 0
#endif
#if TARNWELL_HAVE_SNDFILE
#include <sndfile.h>
#endif
