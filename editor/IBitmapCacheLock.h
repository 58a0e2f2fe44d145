#pragma once

// The image cache's lock, one per loaded library. It is constant-initialised and
// needs no tearing down, so it is usable from any thread before any code of the
// library ran and still while the library's static objects are destroyed.
namespace IBitmapCacheLock {
void Enter();
void Leave();

class Scope {
public:
    Scope() { Enter(); }
    ~Scope() { Leave(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};
} // namespace IBitmapCacheLock
