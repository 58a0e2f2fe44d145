#pragma once
// An environment variable set or cleared for one test and put back after it.
#include <cstdlib>
#include <optional>
#include <string>

class ScopedVariable {
public:
    // A null value clears the variable.
    ScopedVariable(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name)) before = old;
        Set(value);
    }
    ~ScopedVariable() { Set(before ? before->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const char* value)
    {
#ifdef _WIN32
        _putenv_s(name.c_str(), value ? value : ""); // an empty value removes it
#else
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
#endif
    }

    std::string name;
    std::optional<std::string> before;
};
