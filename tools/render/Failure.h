#pragma once
#include <stdexcept>
#include <string>

namespace render {

// Every failure of the tool travels as one of these up to main(), which prints the
// message as a single error line and exits with the code.
class Failure : public std::runtime_error {
public:
    static constexpr int Usage = 2;   // the command line itself is wrong
    static constexpr int Runtime = 1; // files, plug-in or processing failed

    explicit Failure(const std::string& message, int exitCode = Runtime)
        : std::runtime_error(message), exitCode_(exitCode) {}
    int ExitCode() const noexcept { return exitCode_; }

private:
    int exitCode_;
};

inline Failure UsageError(const std::string& message) { return Failure(message, Failure::Usage); }

} // namespace render
