#include "render/screen_layout.h"

#include <algorithm>

#include "render/bitmap_font.h"

namespace {

constexpr int kWidestLetter = 18;  // the font's widest letter's advance

// A byte outside printable ASCII counts as the widest letter, so that no text outgrows its box.
int LetterWidth(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 32 && u <= 126 ? FontCharWidth(BitmapFont::Large, u) : kWidestLetter;
}

constexpr int kWindowMargin = 16;  // kept clear around the panel
constexpr int kPanelMaxWidth = 1100;
constexpr int kPanelMinWidth = 768;  // a panel narrower than its text needs grows to this
constexpr int kPanelPadding = 20;  // inside the panel's edge
constexpr int kSectionGap = 14;    // under the title, over the foot
constexpr int kMarkHeight = 14;    // a strip for the mark of lines hidden above or below
constexpr int kRowTextLeft = 36;   // room at a row's left for the chosen row's mark
constexpr int kRowTextRight = 16;
constexpr int kNoteIndent = 8;
constexpr int kBarHeight = 14;
constexpr int kBarMaxWidth = 400;
constexpr int kRowMaxLines = 2;  // a longer row or note is cut, marked "..."
constexpr int kNoteMaxLines = 4;
const char* const kCutMark = "...";

enum class Part { Title, Row, Note, Bar };

Part PartOf(const ScreenLine& line) {
  if (line.progress >= 0) return Part::Bar;
  switch (line.style) {
    case ScreenLineStyle::Title:
      return Part::Title;
    case ScreenLineStyle::Entry:
    case ScreenLineStyle::Chosen:
    case ScreenLineStyle::Greyed:
      return Part::Row;
    case ScreenLineStyle::Note:
    case ScreenLineStyle::Warning:
      return Part::Note;
  }
  return Part::Note;
}

// `text` cut to `width` pixels, ending in the cut mark; empty when not even that fits.
std::string WithCutMark(std::string text, int width) {
  while (!text.empty() && ScreenTextWidth(text + kCutMark) > width) text.pop_back();
  text += kCutMark;
  return ScreenTextWidth(text) <= width ? text : std::string();
}

// `text` in lines of at most `width` pixels, broken at spaces (a word longer than a line where it
// runs out), at most `maxLines` of them, the last cut and marked when more was left.
std::vector<std::string> Wrap(const std::string& text, int width, int maxLines) {
  std::vector<std::string> lines;
  size_t pos = 0;
  bool cut = false;
  while (pos < text.size()) {
    if (int(lines.size()) == maxLines) {
      cut = true;
      break;
    }
    size_t end = pos, lastSpace = std::string::npos;
    int used = 0;
    while (end < text.size() && used + LetterWidth(text[end]) <= width) {
      used += LetterWidth(text[end]);
      if (text[end] == ' ') lastSpace = end;
      ++end;
    }
    if (end == pos) return {};  // not one letter fits
    if (end < text.size() && text[end] != ' ' && lastSpace != std::string::npos && lastSpace > pos) end = lastSpace;
    std::string line = text.substr(pos, end - pos);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    pos = end;
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  if (cut) lines.back() = WithCutMark(lines.back(), width);
  if (lines.empty()) lines.push_back("");
  return lines;
}

std::string ValueText(const std::string& value) { return "<  " + value + "  >"; }

// The spacing of the lines: roomy, or tight where the roomy one would make the lines scroll.
struct Spacing {
  int rowPadding;  // above and below a row's text, inside its plate
  int itemGap;     // between two lines' boxes
};
constexpr Spacing kRoomy = {6, 6}, kTight = {1, 3};

// Pixels a line takes unwrapped, with its indents: what the panel's width may hold to.
int NaturalWidth(const ScreenLine& line) {
  switch (PartOf(line)) {
    case Part::Bar:
      return kBarMaxWidth + 2 * kNoteIndent;
    case Part::Row:
      return kRowTextLeft + ScreenTextWidth(line.text) + kRowTextRight +
             (line.value.empty() ? 0 : ScreenTextWidth(ValueText(line.value)) + kRowTextRight);
    case Part::Title:
    case Part::Note:
      return ScreenTextWidth(line.text) + 2 * kNoteIndent;
  }
  return 0;
}

// A line measured for a panel `inner` pixels wide inside its padding.
struct Item {
  Part part = Part::Note;
  int height = 0;
  std::vector<std::string> text;
};

Item Measure(const ScreenLine& line, int inner, const Spacing& spacing) {
  Item item;
  item.part = PartOf(line);
  switch (item.part) {
    case Part::Bar:
      item.height = kBarHeight;
      return item;
    case Part::Row: {
      int room = inner - kRowTextLeft - kRowTextRight;
      if (!line.value.empty()) room -= ScreenTextWidth(ValueText(line.value)) + kRowTextRight;
      item.text = Wrap(line.text, std::max(0, room), kRowMaxLines);
      item.height = int(std::max<size_t>(1, item.text.size())) * kScreenTextHeight + 2 * spacing.rowPadding;
      return item;
    }
    case Part::Title:
    case Part::Note:
      item.text = Wrap(line.text, inner - 2 * kNoteIndent, item.part == Part::Title ? 1 : kNoteMaxLines);
      item.height = int(std::max<size_t>(1, item.text.size())) * kScreenTextHeight;
      return item;
  }
  return item;
}

// The line's boxes with its top edge at `top`, across `width` pixels from `left`.
PlacedLine Place(const ScreenLine& line, const Item& item, int index, int left, int width, int top,
                 const Spacing& spacing) {
  PlacedLine placed;
  placed.line = index;
  placed.row = item.part == Part::Row;
  placed.box = {left, top - item.height, width, item.height};
  if (item.part == Part::Bar) {
    const int barWidth = std::min(width - 2 * kNoteIndent, kBarMaxWidth);
    placed.box = {left + kNoteIndent, top - item.height, std::max(0, barWidth), item.height};
    return placed;
  }
  const bool row = item.part == Part::Row;
  const int textLeft = left + (row ? kRowTextLeft : kNoteIndent);
  int textRight = left + width - (row ? kRowTextRight : kNoteIndent);
  if (row && !line.value.empty()) {
    const std::string value = ValueText(line.value);
    const int valueWidth = ScreenTextWidth(value);
    placed.value = {value,
                    {textRight - valueWidth, top - spacing.rowPadding - kScreenTextHeight, valueWidth, kScreenTextHeight}};
    textRight -= valueWidth + kRowTextRight;
  }
  int y = top - (row ? spacing.rowPadding : 0);
  for (const std::string& text : item.text) {
    y -= kScreenTextHeight;
    placed.text.push_back({text, {textLeft, y, std::max(0, textRight - textLeft), kScreenTextHeight}});
  }
  return placed;
}

// Height of lines [from, to) stacked with their gaps.
int StackHeight(const std::vector<Item>& items, int from, int to, int gap) {
  int height = 0;
  for (int i = from; i < to; ++i) height += items[size_t(i)].height + (i > from ? gap : 0);
  return height;
}

// How many lines from `from` (before `to`) fit in `room` pixels.
int CountFitting(const std::vector<Item>& items, int from, int to, int room, int gap) {
  int used = 0, count = 0;
  for (int i = from; i < to; ++i) {
    used += items[size_t(i)].height + (count > 0 ? gap : 0);
    if (used > room) break;
    ++count;
  }
  return count;
}

// The first line shown of the scrolled lines [from, to): `wanted` moved just enough to show
// `chosen` (if one of them), and back up while the lines to the end fit.
int FirstShown(const std::vector<Item>& items, int from, int to, int room, int gap, int wanted, int chosen) {
  int first = std::clamp(wanted, from, std::max(from, to - 1));
  if (chosen >= from && chosen < to) {
    if (chosen < first) first = chosen;
    while (first < chosen && chosen >= first + CountFitting(items, first, to, room, gap)) ++first;
  }
  while (first > from && CountFitting(items, first - 1, to, room, gap) == to - first + 1) --first;
  return first;
}

}  // namespace

int ScreenTextWidth(const std::string& text) {
  int width = 0;
  for (char c : text) width += LetterWidth(c);
  return width;
}

int ScreenRowNumber(const std::vector<ScreenLine>& lines, int line) {
  if (line < 0 || size_t(line) >= lines.size() || PartOf(lines[size_t(line)]) != Part::Row) return -1;
  int row = 0;
  for (int i = 0; i < line; ++i) row += PartOf(lines[size_t(i)]) == Part::Row ? 1 : 0;
  return row;
}

ScreenLayout LayOutScreen(int w, int h, const std::vector<ScreenLine>& lines, int firstShown) {
  ScreenLayout layout;
  int natural = 0;
  for (const ScreenLine& line : lines) natural = std::max(natural, NaturalWidth(line) + 2 * kPanelPadding);
  const int panelWidth = std::min({w - 2 * kWindowMargin, kPanelMaxWidth, std::max(natural, kPanelMinWidth)});
  const int panelMost = h - 2 * kWindowMargin;
  const int inner = panelWidth - 2 * kPanelPadding;
  if (inner < kRowTextLeft + kRowTextRight + kWidestLetter || panelMost < 2 * kPanelPadding + kScreenTextHeight) {
    return layout;  // a window too small for a line: nothing shows
  }
  const int count = int(lines.size());
  int headEnd = 0;
  while (headEnd < count && PartOf(lines[size_t(headEnd)]) == Part::Title) ++headEnd;
  int lastRow = -1, chosen = -1;
  for (int i = headEnd; i < count; ++i) {
    if (PartOf(lines[size_t(i)]) == Part::Row) lastRow = i;
    if (chosen < 0 && lines[size_t(i)].style == ScreenLineStyle::Chosen) chosen = i;
  }
  int footStart = lastRow >= 0 ? lastRow + 1 : count;
  auto gaps = [&](int footFrom) {
    const bool body = footFrom > headEnd;
    const bool foot = footFrom < count;
    return (headEnd > 0 && (body || foot) ? kSectionGap : 0) + (body && foot ? kSectionGap : 0);
  };

  // Roomy where everything fits so; else tight, which may spare the scrolling.
  Spacing spacing = kRoomy;
  std::vector<Item> items;
  int whole = 0;
  for (const Spacing& tried : {kRoomy, kTight}) {
    spacing = tried;
    items.clear();
    for (const ScreenLine& line : lines) items.push_back(Measure(line, inner, spacing));
    whole = 2 * kPanelPadding + StackHeight(items, 0, headEnd, spacing.itemGap) +
            StackHeight(items, headEnd, footStart, spacing.itemGap) +
            StackHeight(items, footStart, count, spacing.itemGap) + gaps(footStart);
    if (whole <= panelMost) break;
  }
  const int gap = spacing.itemGap;
  const int head = StackHeight(items, 0, headEnd, gap);
  const bool scrolls = whole > panelMost;
  int bodyRoom = StackHeight(items, headEnd, footStart, gap);
  if (scrolls) {
    auto room = [&](int footFrom) {
      return panelMost - 2 * kPanelPadding - head - StackHeight(items, footFrom, count, gap) - gaps(footFrom) -
             2 * kMarkHeight;
    };
    // A foot that leaves no room for the chosen row scrolls with the rest.
    const int needed = chosen >= 0 ? items[size_t(chosen)].height : kScreenTextHeight;
    if (room(footStart) < needed) footStart = count;
    bodyRoom = room(footStart);
  }

  const int panelHeight = scrolls ? panelMost : whole;
  layout.panel = {(w - panelWidth) / 2, (h - panelHeight) / 2, panelWidth, panelHeight};
  const int left = layout.panel.x + kPanelPadding;
  int top = layout.panel.y + panelHeight - kPanelPadding;
  for (int i = 0; i < headEnd; ++i) {
    layout.placed.push_back(Place(lines[size_t(i)], items[size_t(i)], i, left, inner, top, spacing));
    top -= items[size_t(i)].height + gap;
  }
  if (headEnd > 0) top += gap - kSectionGap;

  const int bodyTop = top - (scrolls ? kMarkHeight : 0);
  const int first = scrolls ? FirstShown(items, headEnd, footStart, bodyRoom, gap, firstShown, chosen) : headEnd;
  const int shown = scrolls ? CountFitting(items, first, footStart, bodyRoom, gap) : footStart - headEnd;
  layout.firstShown = first;
  top = bodyTop;
  for (int i = first; i < first + shown; ++i) {
    layout.placed.push_back(Place(lines[size_t(i)], items[size_t(i)], i, left, inner, top, spacing));
    top -= items[size_t(i)].height + gap;
  }
  if (scrolls) {
    layout.moreAbove = first > headEnd;
    layout.moreBelow = first + shown < footStart;
    layout.above = {left, bodyTop, inner, kMarkHeight};
    layout.below = {left, bodyTop - bodyRoom - kMarkHeight, inner, kMarkHeight};
  }

  // The foot, pinned to the panel's bottom.
  top = layout.panel.y + kPanelPadding + StackHeight(items, footStart, count, gap);
  for (int i = footStart; i < count; ++i) {
    layout.placed.push_back(Place(lines[size_t(i)], items[size_t(i)], i, left, inner, top, spacing));
    top -= items[size_t(i)].height + gap;
  }
  return layout;
}

int ScreenRowAt(const ScreenLayout& layout, int x, int y) {
  for (const PlacedLine& placed : layout.placed) {
    if (placed.row && placed.box.Contains(x, y)) return placed.line;
  }
  return -1;
}
