#pragma once
// A line of text typed on a menu screen (a name, an address).
#include <cstddef>
#include <string>

bool PrintableKey(unsigned char key);

// Typing into `text`: a printable key adds itself while there is room, Backspace and Delete take
// the last one away. True when the text changed.
bool TypeKey(std::string& text, unsigned char key, size_t room);
