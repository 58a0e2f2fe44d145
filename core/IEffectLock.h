#pragma once

// The instance's recursive lock: a critical section on Windows, a recursive mutex
// elsewhere. Take it by scope (IEffectLock::Scope) so every way out releases it.
class IEffectLock {
public:
    IEffectLock();
    ~IEffectLock();
    IEffectLock(const IEffectLock&) = delete;
    IEffectLock& operator=(const IEffectLock&) = delete;

    void Enter();
    void Leave();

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
};
