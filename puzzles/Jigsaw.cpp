#include "puzzles/Jigsaw.h"

#include <cmath>
#include <string>

#include "state/MyVar.h"
#include "runtime.h"
#include "play/PlayScreenAccess.h"
#include "sketch.h"

namespace {

constexpr double kScatterSeconds = 0.5;
constexpr double kSnapDelayMs = 500;

std::string cellName(const char* prefix, int i, int j) {
  return std::string(prefix) + "_" + std::to_string(i) + "_" + std::to_string(j);
}

}  // namespace

// ---- Piece ----

void Piece::traceOutline(lk::Sketch& g, const PieceRecord& r, double originX, double originY) {
  const double a = std::round(r.width / 8), b = std::round(r.height / 8);
  const int lastColumn = r.horizontalPieces - 1, lastRow = r.verticalPieces - 1;
  auto move = [&](double x, double y) { g.moveTo(originX + x * a, originY + y * b); };
  auto line = [&](double x, double y) { g.lineTo(originX + x * a, originY + y * b); };
  auto curve = [&](double cx, double cy, double x, double y) {
    g.quadTo(originX + cx * a, originY + cy * b, originX + x * a, originY + y * b);
  };
  move(0, 0);
  if (r.j != 0) {  // top edge
    line(3, 0);
    const double s = r.tile.up == 1 ? -2 : 2;
    curve(2, s, 4, s);
    curve(6, s, 5, 0);
  }
  line(8, 0);
  if (r.i != lastColumn) {  // right edge
    line(8, 3);
    const double s = r.tile.right == 1 ? 10 : 6;
    curve(s, 2, s, 4);
    curve(s, 6, 8, 5);
  }
  line(8, 8);
  if (r.j != lastRow) {  // bottom edge
    line(5, 8);
    const double s = r.tile.down == 1 ? 10 : 6;
    curve(6, s, 4, s);
    curve(2, s, 3, 8);
  }
  line(0, 8);
  if (r.i != 0) {  // left edge
    line(0, 5);
    const double s = r.tile.left == 1 ? -2 : 2;
    curve(s, 6, s, 4);
    curve(s, 2, 0, 3);
  }
}

void Piece::init(const PieceRecord& record, JigsawBoard* board) {
  record_ = record;
  if (board) stag_ = board->weak_from_this();
  const double ox = record.width * record.i, oy = record.height * record.j;

  // The path lies at its place in the picture, so the unmoved picture fill shows each point's own part
  // of it; the drawing is then shifted so that the piece's origin is its cell's corner.
  auto drawing = std::make_shared<lk::Drawing>();
  drawing->setName("outline");
  drawing->setPosition(-ox, -oy);
  adopt(drawing);
  draw();
  setPosition(record.homeX, record.homeY);

  if (!record.draggable) {
    setTakesInput(false);
    setChildrenTakeInput(false);
    return;
  }
  lk::Runtime* rt = runtime();
  if (!rt) return;
  // The pieces fly off one by one, 1 to 2 s after the board is built.
  const double delaySeconds = 1 + rt->random().fraction();
  const double toX = std::round(rt->random().fraction() * (JigsawBoard::imageWidth - record.width));
  const double toY = std::round(rt->random().fraction() * (JigsawBoard::imageHeight - record.height));
  rt->tweens().to(this, kScatterSeconds, lk::TweenTo{.x = toX, .y = toY}, lk::Easing::BackInOut, delaySeconds,
                  [this] { addMouseEvent(); });
}

void Piece::draw() {
  DisplayObject* drawing = child("outline");
  if (!drawing) return;
  lk::Sketch& g = drawing->sketch();
  g.clear();
  if (record_.draggable) {
    // A loose piece has a strong edge; a fixed one only a faint seam, so that a piece lying a few units
    // off its home still looks loose beside the placed ones.
    if (snapped_)
      g.outline(kFixedLine.width, 0x000000, kFixedLine.alpha, true);
    else
      g.outline(2, 0x000000, 1, true);
    // Without its picture (a broken asset) a piece is still drawn, plain, and can be played.
    if (record_.picture)
      g.fillWithPicture(record_.picture);
    else
      g.fillColour(0xd8c8a0);
  } else {
    g.outline(2, 0x000000, 0.5, true);
    g.fillColour(0xFFFFFF, 0.5);
  }
  traceOutline(g, record_, record_.width * record_.i, record_.height * record_.j);
  g.closeFill();
}

void Piece::addMouseEvent() {
  if (snapped_) return;
  setHandCursor(true);
  on(lk::EventType::Press, this, &Piece::mouseDown);
}

void Piece::mouseDown() {
  lk::Runtime* rt = runtime();
  if (!rt || snapped_) return;
  beginDrag(false, lk::Rect{0, 0, JigsawBoard::dragRight, JigsawBoard::dragBottom});
  if (parent()) parent()->bringToTop(this);
  rt->stage().on(lk::EventType::Release, this, &Piece::mouseUp);
}

void Piece::mouseUp() {
  lk::Runtime* rt = runtime();
  if (!rt) return;
  rt->stage().off(lk::EventType::Release, this, &Piece::mouseUp);
  endDrag();
  // Whole units from home, half away from zero: 9.5 off is 10 off on either side and stays loose.
  const double dx = std::round(x() - record_.homeX), dy = std::round(y() - record_.homeY);
  setPosition(record_.homeX + dx, record_.homeY + dy);
  const double window = gap / 2;
  if (std::abs(dx) >= window || std::abs(dy) >= window) return;  // stays loose where it was dropped

  snapped_ = true;
  setPosition(record_.homeX, record_.homeY);
  off(lk::EventType::Press, this, &Piece::mouseDown);
  setTakesInput(false);
  setChildrenTakeInput(false);
  setHandCursor(false);
  draw();
  if (parent()) parent()->restack(this, 0);  // under every loose piece, still above the guides
  if (auto board = std::dynamic_pointer_cast<JigsawBoard>(stag_.lock())) board->pieceSnapped(*this);
}

// ---- JigsawBoard ----

void JigsawBoard::describe(lk::ClassSpec<JigsawBoard>& c) {
  c.frame(1, &JigsawBoard::start);
  c.paintsWith("pimg");  // through every piece
  c.field("puzCount", &JigsawBoard::puzCount);
}

void JigsawBoard::start() {
  stop();
  for (auto& column : tiles) column.fill(JigsawTile{});
  showGuid = true;
  puzCount = 0;
  if (myVar(*this).puzcom) {
    if (auto* holder = dynamic_cast<lk::Clip*>(parent())) holder->showFrame(2);
    return;
  }
  init();
}

void JigsawBoard::init() {
  lk::Runtime* rt = runtime();
  if (!rt) return;
  puzCount = 0;
  auto picture = rt->assets().picture("pimg");
  if (!picture) rt->reportFault("no picture 'pimg' for the jigsaw");

  if (showGuid) {
    guides_ = std::make_shared<lk::Group>();
    guides_->setName("guides");
    guides_->setTakesInput(false);
    guides_->setChildrenTakeInput(false);
    adopt(guides_);
  }
  pieces_ = std::make_shared<lk::Group>();
  pieces_->setName("pieces");
  adopt(pieces_);

  for (int i = 0; i < horizontalPieces; ++i) {
    for (int j = 0; j < verticalPieces; ++j) {
      JigsawTile& t = tiles[i][j];
      t.right = rt->random().below(2);
      t.down = rt->random().below(2);
      // Every tab meets a socket: an edge takes the opposite of its neighbour's flag.
      if (j > 0) t.up = 1 - tiles[i][j - 1].down;
      if (i > 0) t.left = 1 - tiles[i - 1][j].right;

      PieceRecord r;
      r.picture = picture;
      r.i = i;
      r.j = j;
      r.tile = t;
      r.horizontalPieces = horizontalPieces;
      r.verticalPieces = verticalPieces;
      r.homeX = pieceWidth * i + i;
      r.homeY = pieceHeight * j + j;
      r.width = pieceWidth;
      r.height = pieceHeight;
      if (guides_) {
        auto guide = std::make_shared<Piece>();
        guide->setName(cellName("guide", i, j));
        guides_->adopt(guide);
        r.draggable = false;
        guide->init(r, this);
      }
      auto piece = std::make_shared<Piece>();
      piece->setName(cellName("piece", i, j));
      pieces_->adopt(piece);
      r.draggable = true;
      piece->init(r, this);
    }
  }
  // The snap effect plays over everything.
  if (DisplayObject* anim = child("anim")) bringToTop(anim);
}

void JigsawBoard::pieceSnapped(Piece& piece) {
  ++puzCount;
  if (auto* anim = childAs<lk::Clip>("anim")) {
    anim->setPosition(piece.record().homeX + pieceWidth / 2, piece.record().homeY + pieceHeight / 2);
    anim->playFrom(2);
    bringToTop(anim);
  }
  if (puzCount >= horizontalPieces * verticalPieces) fun1();
}

void JigsawBoard::fun1() {
  lk::Runtime* rt = runtime();
  auto* holder = dynamic_cast<lk::Clip*>(parent());
  if (!rt || !holder) return;
  // Solved now, so that leaving within the half second still finds the door next time; the turn itself
  // belongs to this holder and dies with it.
  myVar(*this).puzcom = true;
  rt->timers().delay(holder, kSnapDelayMs, [holder] { holder->showFrame(2); });
}

void SnapEffect::describe(lk::ClassSpec<SnapEffect>& c) {
  c.frame(1, &SnapEffect::rest);
}

// ---- JigsawHolder ----

void JigsawHolder::describe(lk::ClassSpec<JigsawHolder>& c) {
  c.frame(1, &JigsawHolder::board);
  c.frame(2, &JigsawHolder::solved);
}

void JigsawHolder::board() {
  stop();
}

void JigsawHolder::solved() {
  stop();
  playScreenAbove(*this).enableInput();
  auto* door = childAs<lk::Clip>("door");
  if (!door) return;
  MyVar& vars = myVar(*this);
  if (!vars.puz) {
    vars.puz = true;
    door->playFrom("a2");
  } else {
    door->showFrame("a3");
  }
}
