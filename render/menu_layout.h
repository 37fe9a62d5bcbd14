#pragma once
// The main menu's entries as its picture shows them, in the 1024 x 768 layout: the picture (the
// content generator) draws their plates, the menu its marker beside the chosen one.

// Top to bottom, by MenuEntry.
constexpr const char* kMenuEntryNames[] = {"Start", "Play together", "Options", "Play with bots", "Quit"};
constexpr float kMenuEntryY[] = {452, 394, 336, 278, 220};  // each plate's middle
constexpr float kMenuPlateHalfHeight = 25;  // above and below the middle: the last clears the arena's line
constexpr float kMenuEntryLetters = 40;     // the entry's lettering, pixels high
constexpr float kMenuPlateLeft = 70, kMenuPlateRight = 600;  // every plate's ends
