#pragma once
// The main menu's entries as its picture shows them, in the 1024 x 768 layout: the picture (the
// content generator) draws their plates, the menu its marker beside the chosen one.

// Top to bottom, by MenuEntry.
constexpr const char* kMenuEntryNames[] = {"Start", "Play together", "Options", "Quit"};
constexpr float kMenuEntryY[] = {436, 362, 288, 214};  // each plate's middle
constexpr float kMenuPlateHalfHeight = 31;             // above and below the middle
constexpr float kMenuPlateLeft = 70, kMenuPlateRight = 600;  // every plate's ends
