/*
 * Feeds comma-separated font family lists to desktop_font_rule and compares its whole output with
 * the CSS rule expected. Blank entries drop out, so "Serif," gives the same rule as "Serif" would,
 * and a list of nothing but spaces and commas gives an empty string, not a rule. Other names come
 * out trimmed, quoted and escaped, in the order given, with a generic family closing the list.
 */
#include "core/desktop_font.hpp"

#include <gtest/gtest.h>

#include <string>

namespace murmurel {
namespace {

struct FontCase {
  const char* families;
  const char* rule;
};

class DesktopFontRule : public testing::TestWithParam<FontCase> {};

TEST_P(DesktopFontRule, NamesTheFamiliesThenTheGenericSans) {
  EXPECT_EQ(desktop_font_rule(GetParam().families), GetParam().rule);
}

INSTANTIATE_TEST_SUITE_P(
    Families, DesktopFontRule,
    testing::Values(
        FontCase{"Cantarell", R"(:root{--desktop-font:"Cantarell",sans-serif})"},
        FontCase{" Noto Sans , DejaVu Sans",
                 R"(:root{--desktop-font:"Noto Sans","DejaVu Sans",sans-serif})"},
        // fontconfig's generic names are CSS's own, never a quoted name.
        FontCase{"Sans", ":root{--desktop-font:sans-serif}"},
        FontCase{"Adwaita Sans, sans", R"(:root{--desktop-font:"Adwaita Sans",sans-serif})"},
        FontCase{"Monospace", ":root{--desktop-font:monospace}"},
        FontCase{"Serif,", ":root{--desktop-font:serif}"},
        // A name cannot end the string or the rule.
        FontCase{R"(Evil"}body{x:y\)", R"(:root{--desktop-font:"Evil\"}body{x:y\\",sans-serif})"},
        FontCase{"Line\nBreak", R"(:root{--desktop-font:"Line\a Break",sans-serif})"},
        FontCase{"", ""}, FontCase{" , ,", ""}));

}  // namespace
}  // namespace murmurel
