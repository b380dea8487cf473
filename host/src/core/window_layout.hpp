// The interface's title bar strip as the host sees it: the window buttons the
// host draws over the page sit in the room the page leaves for them
// (ui/src/theme/frame.css: a 40 px strip whose 70 px left pad starts after the
// bar's 12 px padding). Every number the backend and its tests use is here.
#pragma once

namespace murmurel {

struct Point {
  int x;
  int y;
};

struct TitleStripLayout {
  int strip_height = 40;
  int button_size = 16;
  int button_gap = 8;
  int first_button_left = 20;  // from the page's left edge

  // Top left corner of button `index` (0 close, 1 minimise, 2 maximise), from
  // the page's top left corner; centred in the strip.
  constexpr Point button_origin(int index) const {
    return {first_button_left + index * (button_size + button_gap),
            (strip_height - button_size) / 2};
  }
  constexpr Point button_centre(int index) const {
    const Point origin = button_origin(index);
    return {origin.x + button_size / 2, origin.y + button_size / 2};
  }
};

inline constexpr TitleStripLayout kTitleStrip{};

}  // namespace murmurel
