/*
 * Turns a comma-separated font list into a CSS rule that sets one custom property on the page
 * root. desktop_font_rule cuts the list at commas, trims each piece and asks generic_family about
 * it; a piece that is no generic name goes on to css_string for quoting. The helpers share no
 * state, and a list without names gives an empty string.
 */
#include "desktop_font.hpp"

#include <glib.h>

#include <array>
#include <cstdio>
#include <utility>

namespace murmurel {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The views need not end in a NUL, so the equal sizes bound the comparison.
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// fontconfig's generic names and CSS's, which must not be quoted (a quoted
// "sans-serif" names a font called that).
std::string_view generic_family(std::string_view family) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kGeneric{{
      {"sans", "sans-serif"},
      {"sans-serif", "sans-serif"},
      {"serif", "serif"},
      {"monospace", "monospace"},
      {"mono", "monospace"},
      {"system-ui", "system-ui"},
      {"cursive", "cursive"},
      {"fantasy", "fantasy"},
      {"emoji", "emoji"},
  }};
  for (const auto& [name, css] : kGeneric) {
    if (equal_ignoring_case(family, name)) return css;
  }
  return {};
}

// A CSS string: quotes and backslashes escaped, and every control character
// written as a hexadecimal escape, so that no name can end the rule.
std::string css_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      std::array<char, 8> escape{};
      // The space ends the escape: a newline before "b" becomes "\a b", where "\ab" would read as
      // one code.
      std::snprintf(escape.data(), escape.size(), "\\%x ", byte);
      quoted += escape.data();
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace

std::string desktop_font_rule(std::string_view families) {
  std::string list;
  bool ends_generic = false;
  while (!families.empty()) {
    const auto comma = families.find(',');
    const auto family = trimmed(families.substr(0, comma));
    // Adding 1 to npos would give 0 and start the same list again, so the last name is handled
    // apart.
    families = comma == std::string_view::npos ? std::string_view{} : families.substr(comma + 1);
    if (family.empty()) continue;
    const auto generic = generic_family(family);
    if (!list.empty()) list += ',';
    list += generic.empty() ? css_string(family) : std::string(generic);
    // Overwritten for each name, so the last one decides: "Sans, Foo" still gets sans-serif
    // appended.
    ends_generic = !generic.empty();
  }
  if (list.empty()) return {};
  if (!ends_generic) list += ",sans-serif";
  return ":root{" + std::string(kDesktopFontProperty) + ":" + list + "}";
}

}  // namespace murmurel
