#include "puzzles/ShelfBook.h"

#include "state/MyVar.h"

void ShelfBook::describe(lk::ClassSpec<ShelfBook>& c) {
  c.frame(1, &ShelfBook::init);
}

void ShelfBook::init() {
  stop();
  if (myVar(*this).book_Taken) setVisible(false);
}
