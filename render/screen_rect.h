#pragma once
// A rectangle of the window in pixels, as the screens' layouts give them, apart from drawing.

struct ScreenRect {
  int x = 0, y = 0;  // bottom left corner, window pixels
  int w = 0, h = 0;  // 0: no rectangle
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  bool Contains(const ScreenRect& other) const {
    return other.x >= x && other.y >= y && other.x + other.w <= x + w && other.y + other.h <= y + h;
  }
  bool Inside(const ScreenRect& outer) const { return outer.Contains(*this); }
  // Share an area, not only an edge.
  bool Overlaps(const ScreenRect& other) const {
    return x < other.x + other.w && other.x < x + w && y < other.y + other.h && other.y < y + h;
  }
};
