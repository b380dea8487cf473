// Build step: renders every icon the app ships from the app icon SVG.
// Usage: make_icons <app icon .svg> <output dir> <window icon .cpp>
#include <iostream>

#include "icon_set.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_icons <app icon .svg> <output dir> <window icon .cpp>\n";
    return 2;
  }
  const murmurel::Result<void> made = murmurel::icons::make_icon_set(argv[1], argv[2], argv[3]);
  if (!made) {
    std::cerr << "make_icons: " << made.error() << '\n';
    return 1;
  }
  return 0;
}
