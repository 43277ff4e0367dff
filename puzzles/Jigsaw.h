// The photo's jigsaw: a 5 x 4 board of interlocking pieces cut from the picture `pimg`, scattered and
// dragged home one by one. When all twenty are home the holder turns to door 16.
//
//   JigsawHolder  frame 1 the board (`game_mc`), frame 2 door 16 (`door`)
//   JigsawBoard   builds the pieces in code, counts the snapped ones, owns the snap effect `anim`
//   Piece         one piece: a pale guide at home, or a playing piece filled with its part of the picture
#pragma once

#include <array>
#include <memory>

#include "class_registry.h"
#include "display_object.h"
#include "picture.h"

class JigsawBoard;

// The tab flags of one cell: 1 a tab sticking out of that edge, 0 a socket cutting into the piece.
struct JigsawTile {
  int right = 0, down = 0, up = 0, left = 0;
};

// What a piece is made from.
struct PieceRecord {
  std::shared_ptr<lk::PictureAsset> picture;
  int i = 0, j = 0;
  JigsawTile tile;
  int horizontalPieces = 5, verticalPieces = 4;
  double homeX = 0, homeY = 0;
  double width = 72, height = 70;
  bool draggable = false;
};

class Piece : public lk::Group {
 public:
  static constexpr double gap = 20;  // the snap window is gap / 2 each way
  // The seam of a piece fixed at home.
  struct Line {
    double width, alpha;
  };
  static constexpr Line kFixedLine{1, 0.2};

  void init(const PieceRecord& record, JigsawBoard* board);
  const PieceRecord& record() const { return record_; }
  bool snapped() const { return snapped_; }

  // The piece's outline relative to its cell's corner, as its points and quadratic curves.
  static void traceOutline(lk::Sketch& sketch, const PieceRecord& r, double originX, double originY);

 private:
  void draw();  // the outline and fill for the piece's kind and state
  void addMouseEvent();
  void mouseDown();
  void mouseUp();
  PieceRecord record_;
  std::weak_ptr<lk::DisplayObject> stag_;  // the board
  bool snapped_ = false;
};

class JigsawBoard : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<JigsawBoard>& c);

  static constexpr int horizontalPieces = 5;
  static constexpr int verticalPieces = 4;
  static constexpr double imageWidth = 360, imageHeight = 280;
  static constexpr double pieceWidth = 72;   // round(360 / 5)
  static constexpr double pieceHeight = 70;  // round(280 / 4)
  // Where a dragged piece may go, in the piece layer: x 0..292, y 0..210.
  static constexpr double dragRight = imageWidth - pieceWidth + 4, dragBottom = imageHeight - pieceHeight;

  bool showGuid = true;
  int puzCount = 0;
  std::array<std::array<JigsawTile, verticalPieces>, horizontalPieces> tiles{};

  void init();
  // A piece reached home: counts it, plays the snap effect over its cell.
  void pieceSnapped(Piece& piece);
  // The twentieth snap.
  void fun1();
  lk::DisplayObject* pieceLayer() const { return pieces_.get(); }

 private:
  void start();
  std::shared_ptr<lk::DisplayObject> guides_, pieces_;
};

// The sparkle over a cell that a piece snapped into: rests on frame 1, plays once from frame 2.
class SnapEffect : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<SnapEffect>& c);

 private:
  void rest() { stop(); }
};

class JigsawHolder : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<JigsawHolder>& c);

 private:
  void board();
  void solved();
};
