#pragma once
#include <atomic>
#include <cstdint>

// The instance's recursive lock: a critical section on Windows, a recursive mutex
// elsewhere. Take it by scope (IEffectLock::Scope) so every way out releases it.
// It knows which thread holds it, so that work which must never run under it
// (calling the host) can wait for the outermost release.
class IEffectLock {
public:
    IEffectLock();
    ~IEffectLock();
    IEffectLock(const IEffectLock&) = delete;
    IEffectLock& operator=(const IEffectLock&) = delete;

    void Enter();
    void Leave();
    bool HeldByCurrentThread() const;

    class Scope {
    public:
        explicit Scope(IEffectLock& l) : lock(l) { lock.Enter(); }
        ~Scope() { lock.Leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    private:
        IEffectLock& lock;
    };

private:
    alignas(16) unsigned char storage[64];
    // Written only by the holder; read by any thread to ask "is it me?".
    std::atomic<std::uintptr_t> owner{0};
    int depth = 0;
};
