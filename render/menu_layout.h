#pragma once
// The main menu's entries as its picture shows them, in the 1024 x 768 layout: the picture (the
// content generator) draws their plates, the menu its marker beside the chosen one.

// Top to bottom, by MenuEntry.
constexpr const char* kMenuEntryNames[] = {"Start", "Play together", "Options", "Play with bots", "Quit"};
constexpr float kMenuEntryY[] = {440, 372, 304, 236, 168};  // each plate's middle
constexpr float kMenuPlateHalfHeight = 28;                  // above and below the middle
constexpr float kMenuEntryLetters = 44;                     // the entry's lettering, pixels high
constexpr float kMenuPlateLeft = 70, kMenuPlateRight = 600;  // every plate's ends
