// The desktop's interface font, offered to the page as a style rule. The
// interface's own font list leads with system-ui, which WebKitGTK does not
// know: every name it does not know costs a fontconfig match per size and
// weight on the first layout (about 250 ms of a bare start here), and the
// page ends up in whatever the list happens to reach. The host names the
// font the desktop uses for its own controls instead.
#pragma once

#include <string>
#include <string_view>

namespace murmurel {

// The CSS custom property the interface takes its font from when it is set.
inline constexpr std::string_view kDesktopFontProperty = "--desktop-font";

// A rule setting kDesktopFontProperty on the root to `families`, a
// comma-separated list as the desktop's font settings give it ("Cantarell",
// "Noto Sans, Sans"), ending in the generic sans-serif. Named families are
// quoted as CSS strings; the generic names fontconfig knows (Sans, Serif,
// Monospace) become CSS's own. Empty when the list names nothing.
std::string desktop_font_rule(std::string_view families);

}  // namespace murmurel
