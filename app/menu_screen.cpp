#include "app/menu_screen.h"

MenuScreen& NoMenuScreen() {
  static MenuScreen* none = new MenuScreen();  // never destroyed, as the toolkit may call it during exit
  return *none;
}
