#include "puzzles/ShelfBook.h"

#include "state/House.h"
#include "state/MyVar.h"

void ShelfBook::describe(lk::ClassSpec<ShelfBook>& c) {
  c.frame(1, &ShelfBook::init);
}

void ShelfBook::init() {
  stop();
  // The book on the shelf is the item "book"; once taken it is in the bar, not here.
  if (const ItemRow* item = house(*this).item("book"); item && myVar(*this).isSet(item->taken)) setVisible(false);
}
