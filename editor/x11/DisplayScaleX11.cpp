/*
 * Reads the scale the desktop asks for: the font dpi in the display's resources over 96 comes
 * first, then the GDK_SCALE variable, and either is rounded to an editor scale step.
 */
#include "DisplayScaleX11.h"

#include "EditorScale.h"
#include "TypedNumber.h"

#include <X11/Xresource.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// The dots per inch the desktop set for its fonts, as a positive number.
std::optional<double> ResourceDpi(Display* display)
{
    const char* resources = display ? XResourceManagerString(display) : nullptr;
    if (!resources) return std::nullopt;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return std::nullopt;
    std::optional<double> dpi;
    char* type = nullptr;
    XrmValue value{};
    // The value's bytes need not end in a terminator within its size, so strnlen bounds the text
    // that is read.
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        double read = 0.0;
        if (ReadTypedNumber(std::string_view(value.addr, strnlen(value.addr, value.size)), read) && read > 0.0)
            dpi = read;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

std::optional<int> GdkScale()
{
    const char* text = std::getenv("GDK_SCALE");
    if (!text) return std::nullopt;
    const char* end = text + std::strlen(text);
    int scale = 0;
    const auto [stop, error] = std::from_chars(text, end, scale);
    // The whole text must be a number from 1 up: "2x", "" or "0" count as not set.
    if (error != std::errc() || stop != end || scale < 1) return std::nullopt;
    return scale;
}

} // namespace

namespace x11 {

double SystemScale(Display* display)
{
    // For example, Xft.dpi 144 gives 1.5 before rounding.
    if (const std::optional<double> dpi = ResourceDpi(display)) return NearestScaleStep(*dpi / 96.0);
    if (const std::optional<int> scale = GdkScale()) return NearestScaleStep(*scale);
    return 1.0;
}

} // namespace x11
