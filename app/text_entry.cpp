/*
 * Applies one key press to a text the caller holds.
 */
#include "app/text_entry.h"

namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 127;

}  // namespace

bool PrintableKey(unsigned char key) { return key >= 0x20 && key <= 0x7e; }

bool TypeKey(std::string& text, unsigned char key, size_t room) {
  if ((key == kBackspace || key == kDelete) && !text.empty()) {
    text.pop_back();
    return true;
  }
  // An erasing key on empty text ends here too, as 8 and 127 are not printable.
  if (!PrintableKey(key) || text.size() >= room) return false;
  text.push_back(char(key));
  return true;
}
