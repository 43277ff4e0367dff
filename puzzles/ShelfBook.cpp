#include "puzzles/ShelfBook.h"

#include "app/MyVar.h"

void ShelfBook::describe(lk::ClassSpec<ShelfBook>& c) {
  c.frame(1, &ShelfBook::init);
}

void ShelfBook::init() {
  stop();
  if (MyVar::book_Taken) setVisible(false);
}
