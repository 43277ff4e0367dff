// Text fields: typing rules, change notices, measuring and drawing.
#include "text_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include <vector>

#include "class_registry.h"
#include "renderer.h"
#include "runtime.h"
#include "text_layout.h"

using namespace lk;

namespace {

// Counts the Change notices of a field.
struct ChangeCounter {
  explicit ChangeCounter(TextBox& f) {
    f.add(EventType::Change, life, {}, HandlerKey{this}, [this, &f](Event& e) {
      ++count;
      EXPECT_EQ(e.target, &f);
    });
  }
  std::shared_ptr<int> life = std::make_shared<int>(0);
  int count = 0;
};

struct TypingCase {
  const char* allowed;
  int maxChars;
  const char* before;
  const char* typed;
  const char* after;
};

// Named in test names by what it holds, not by its bytes.
void PrintTo(const TypingCase& c, std::ostream* os) {
  *os << '"' << c.typed << "\" into \"" << c.before << '"';
}

class TypingTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TypingTest, KeepsOnlyWhatTheFieldAllows) {
  const TypingCase& c = GetParam();
  auto field = std::make_shared<TextBox>(TextStyle{}, true);
  field->setText(c.before);
  field->setAllowedChars(c.allowed);
  field->setMaxChars(c.maxChars);
  ChangeCounter changes(*field);
  field->typeText(c.typed);
  EXPECT_EQ(field->text(), c.after);
  EXPECT_EQ(changes.count, std::string(c.before) == c.after ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypingTest,
    ::testing::Values(TypingCase{"A-Z", 1, "", "abc", "A"},  // the allowed case is taken
                      TypingCase{"A-Z", 0, "", "Hi 5!", "HI"}, TypingCase{"0-9", 3, "", "12a345", "123"},
                      TypingCase{"A-Za-z ", 0, "", "a b-c", "a bc"},
                      TypingCase{"", 0, "", "h\xC3\xA9llo\xE2\x82\xAC", "h\xC3\xA9llo\xE2\x82\xAC"},
                      // The limit counts characters, not bytes.
                      TypingCase{"", 2, "", "\xE2\x82\xAC\xC3\xA9x", "\xE2\x82\xAC\xC3\xA9"},
                      TypingCase{"^0-9", 0, "", "a1b2", "ab"},
                      // A range of Cyrillic letters: a-ya.
                      TypingCase{"\xD0\xB0-\xD1\x8F", 0, "", "\xD0\xB4z", "\xD0\xB4"},
                      TypingCase{"\\-", 0, "", "a-", "-"}, TypingCase{"0-9", 2, "1", "2345", "12"},
                      TypingCase{"0-9", 1, "1", "2", "1"}, TypingCase{"A-Z", 0, "", "\xFF\xFEQ", "Q"}));

TEST(TextFieldTest, DeletingRemovesOneCharacterAndNotifies) {
  auto field = std::make_shared<TextBox>(TextStyle{}, true);
  field->setText("a\xC3\xA9");
  ChangeCounter changes(*field);
  field->deleteBackward();
  EXPECT_EQ(field->text(), "a");
  EXPECT_EQ(changes.count, 1);
  field->deleteBackward();
  field->deleteBackward();  // nothing left: no change
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(changes.count, 2);
}

struct FieldOnStage : ::testing::Test {
  FieldOnStage() { rt.setTextMeasurer(std::make_shared<PangoTextMeasurer>()); }
  ClassRegistry classes;
  AssetLibrary assets{classes, "", "test.clip"};
  RecordingSound sound{nullptr};
  Runtime rt{assets, sound};
};

TEST_F(FieldOnStage, CodeChangesInvalidateWithoutNotifying) {
  auto* field = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(TextStyle{}, true)));
  ChangeCounter changes(*field);
  uint64_t revision = field->revision();
  rt.clearDirty();
  field->setText("hello");
  EXPECT_TRUE(rt.dirty());
  EXPECT_GT(field->revision(), revision);
  rt.clearDirty();
  field->setText("hello");
  EXPECT_FALSE(rt.dirty());
  field->setColor(0x123456);
  EXPECT_TRUE(rt.dirty());
  EXPECT_EQ(changes.count, 0);
}

TEST_F(FieldOnStage, FocusDecidesWhereTypingGoes) {
  auto* first = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(TextStyle{}, true)));
  auto* second = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(TextStyle{}, true)));
  rt.setFocus(second);
  EXPECT_TRUE(second->focused());
  EXPECT_FALSE(first->focused());
  rt.typeText("ok");
  EXPECT_EQ(second->text(), "ok");
  EXPECT_EQ(first->text(), "");
}

TEST(TextFieldTest, MeasuresWithPango) {
  TextStyle style;
  style.size = 20;
  Rect one = measureText(style, "Latchkey");
  EXPECT_GT(one.width, 40);
  EXPECT_GT(one.height, 18);
  EXPECT_LT(one.height, 40);
  style.size = 40;
  Rect twice = measureText(style, "Latchkey");
  EXPECT_NEAR(twice.width, 2 * one.width, one.width * 0.1);
  style.size = 20;
  style.bold = true;
  EXPECT_GT(measureText(style, "Latchkey").width, one.width);

  // One line stays one line; a multiline field wraps at its width.
  style.bold = false;
  style.width = 60;
  std::string words = "one two three four five";
  EXPECT_NEAR(measureText(style, words).height, one.height, 1);
  style.multiline = true;
  EXPECT_GT(measureText(style, words).height, 2.5 * one.height);

  // A one-line text sits in its box by its alignment.
  style.multiline = false;
  style.width = 300;
  style.align = TextAlign::Centre;
  Rect centred = measureText(style, "Latchkey");
  EXPECT_NEAR(centred.x, (300 - one.width) / 2, 1);
  style.align = TextAlign::Right;
  EXPECT_NEAR(measureText(style, "Latchkey").right(), 300, 1);
}

TEST_F(FieldOnStage, BoxIsTheSetWidthOrTheText) {
  TextStyle style;
  auto* sized = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(style)));
  sized->setText("Latchkey");
  Rect text = measureText(style, "Latchkey");
  EXPECT_NEAR(sized->contentBounds().width, text.width, 0.01);
  style.width = 200;
  auto* boxed = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(style)));
  boxed->setText("Latchkey");
  EXPECT_EQ(boxed->contentBounds().width, 200);
  EXPECT_TRUE(boxed->contentContains({190, 5}));
  EXPECT_FALSE(boxed->contentContains({201, 5}));
  EXPECT_FALSE(boxed->contentContains({5, -1}));
}

TEST_F(FieldOnStage, TextIsMeasuredByTheRuntimesMeasurer) {
  auto field = std::make_shared<TextBox>();
  field->setText("Latchkey");
  EXPECT_EQ(field->contentBounds(), Rect{});  // off a runtime nothing measures it
  rt.stage().adopt(field);
  Rect measured = field->contentBounds();
  EXPECT_NEAR(measured.width, measureText(field->style(), "Latchkey").width, 0.01);
  EXPECT_GT(measured.height, 0);
  rt.setTextMeasurer(nullptr);  // no drawing library: texts measure empty, and nothing is cached
  EXPECT_EQ(field->contentBounds(), Rect{});
  EXPECT_FALSE(field->contentContains({5, 5}));
  rt.setTextMeasurer(std::make_shared<PangoTextMeasurer>());
  EXPECT_EQ(field->contentBounds(), measured);
}

// The columns holding drawn (non-black) pixels of a text drawn on black.
std::pair<int, int> inkColumns(const TextBox& field) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 40);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  Renderer r;
  r.render(cr, field, {});
  cairo_destroy(cr);
  cairo_surface_flush(s);
  int left = 300, right = -1;
  for (int y = 0; y < 40; ++y) {
    auto* row =
        reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < 300; ++x)
      if (row[x] & 0xFFFFFF) left = std::min(left, x), right = std::max(right, x);
  }
  cairo_surface_destroy(s);
  return {left, right};
}

TEST(TextFieldTest, DrawsItsTextWhereItsAlignmentSays) {
  TextStyle style;
  style.color = Color{0xFFFFFF, 1};
  style.width = 300;
  TextBox left(style);
  left.setText("Hi");
  auto [l1, r1] = inkColumns(left);
  EXPECT_GE(l1, 0);
  EXPECT_LT(r1, 60);
  style.align = TextAlign::Right;
  TextBox right(style);
  right.setText("Hi");
  auto [l2, r2] = inkColumns(right);
  EXPECT_GT(l2, 240);
  EXPECT_LE(r2, 299);
  TextBox empty(style);
  EXPECT_EQ(inkColumns(empty).second, -1);
}

TEST_F(FieldOnStage, AFocusedInputFieldShowsItsCaret) {
  TextStyle style;
  style.color = Color{0xFFFFFF, 1};
  style.width = 100;
  auto* field = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(style, true)));
  EXPECT_EQ(inkColumns(*field).second, -1);
  rt.setFocus(field);
  auto [left, right] = inkColumns(*field);
  EXPECT_GE(left, 0);
  EXPECT_LT(right, 5);
}

}  // namespace

// A phone's soft keyboard follows the focus: up when a field takes it, once, and down when no field
// holds it any more, also when the focused field goes away with its view.
TEST_F(FieldOnStage, KeyboardIsWantedWhileAFieldHasTheFocus) {
  std::vector<bool> told;
  rt.setKeyboardWanted([&told](bool wanted) { told.push_back(wanted); });
  auto* first = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(TextStyle{}, true)));
  auto* second = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(TextStyle{}, true)));
  rt.setFocus(first);
  rt.setFocus(second);
  EXPECT_EQ(told, (std::vector<bool>{true}));
  rt.setFocus(nullptr);
  rt.setFocus(first);
  EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
  first->destroy();
  EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
  EXPECT_FALSE(rt.keyboardShown());
}

// Text typed at once goes in one character at a time, each to the field that has the focus then: a
// field that hands the focus on after a letter passes the rest to the next.
TEST_F(FieldOnStage, TypedTextFollowsTheFocusCharacterByCharacter) {
  auto* first = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(TextStyle{}, true)));
  auto* second = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(TextStyle{}, true)));
  first->setMaxChars(1);
  second->setMaxChars(1);
  auto life = std::make_shared<int>(0);
  first->add(EventType::Change, life, {}, HandlerKey{this}, [this, second](Event&) { rt.setFocus(second); });
  second->add(EventType::Change, life, {}, HandlerKey{this}, [this](Event&) { rt.setFocus(nullptr); });
  rt.setFocus(first);
  rt.typeText("ab\xC3\xA9z");
  EXPECT_EQ(first->text(), "a");
  EXPECT_EQ(second->text(), "b");
  EXPECT_EQ(rt.focus(), nullptr);
}

// Tab moves the focus on by tab order, passing over a field a finger could not reach (its input off, as
// under a dialog or an input lock).
TEST_F(FieldOnStage, TabPassesOverAFieldThatTakesNoInput) {
  TextStyle style;
  style.width = 60;
  std::vector<TextBox*> fields;
  for (int i = 0; i < 3; ++i) {
    auto* f = static_cast<TextBox*>(rt.stage().adopt(std::make_shared<TextBox>(style, true)));
    f->setText("x");
    f->setTabOrder(i + 1);
    f->setPosition(10 + 80 * i, 10);
    fields.push_back(f);
  }
  rt.setFocus(fields[0]);
  rt.tab();
  EXPECT_EQ(rt.focus(), fields[1]);
  fields[2]->setTakesInput(false);
  rt.tab();
  EXPECT_EQ(rt.focus(), fields[0]);
  fields[1]->setTakesInput(false);
  fields[0]->setTakesInput(false);
  rt.tab();
  EXPECT_EQ(rt.focus(), fields[0]);  // none to move to: the focus stays
}

// Backspace in an empty field tells the field, so that a row of letter boxes can step back.
TEST(TextFieldTest, DeletingInAnEmptyFieldSaysSo) {
  auto field = std::make_shared<TextBox>(TextStyle{}, true);
  auto life = std::make_shared<int>(0);
  int empty = 0;
  field->add(EventType::DeleteWhenEmpty, life, {}, HandlerKey{&empty}, [&empty](Event&) { ++empty; });
  field->setText("a");
  field->deleteBackward();
  EXPECT_EQ(empty, 0);
  field->deleteBackward();
  EXPECT_EQ(empty, 1);
}

// The fonts made ready on a thread of their own are handed to the thread that started them: its texts
// measure exactly as they do on a thread that made its fonts itself, for the styles warmed and for
// others.
TEST(TextMeasureTest, TextsOnAWarmedFontMapMeasureAsOnTheirOwn) {
  struct Case {
    TextStyle style;
    std::string text;
  };
  auto style = [](double size, bool bold, double width = 0, bool multiline = false, std::string font = "Quicksand") {
    TextStyle s;
    s.size = size;
    s.bold = bold;
    s.width = width;
    s.multiline = multiline;
    s.font = std::move(font);
    s.align = TextAlign::Centre;
    return s;
  };
  std::vector<Case> cases = {
      {style(76, true, 376), "Latchkey"},
      {style(18, true), "find the key, get out"},
      {style(17, false, 250, true), "You wake up in the old family house, and every door is locked."},
      {style(23.5, false), "a size nothing warmed"},
      {style(20, true, 0, false, "No Such Family"), "DejaVu stands in"},
  };
  auto measureAll = [&] {
    std::vector<Rect> out;
    for (const Case& c : cases) out.push_back(measureText(c.style, c.text));
    return out;
  };
  std::vector<Rect> warmed, own;
  std::thread([&] {
    FontLoading fonts = startLoadingFonts();
    std::vector<std::pair<TextStyle, std::string>> texts;
    for (size_t i = 0; i + 2 < cases.size(); ++i) texts.emplace_back(cases[i].style, cases[i].text);
    warmFonts(texts);
    warmed = measureAll();
  }).join();
  std::thread([&] { own = measureAll(); }).join();
  ASSERT_EQ(warmed.size(), own.size());
  for (size_t i = 0; i < own.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_GT(own[i].width, 0);
    EXPECT_EQ(warmed[i].x, own[i].x);
    EXPECT_EQ(warmed[i].y, own[i].y);
    EXPECT_EQ(warmed[i].width, own[i].width);
    EXPECT_EQ(warmed[i].height, own[i].height);
  }
}

// The warm-up's thread ends with the run that started it, taken over or not: left running, it could
// still be laying out a text while the process's exit handlers free the font libraries' shared state.
TEST(TextMeasureTest, TheFontWarmUpEndsWithTheRunThatStartedIt) {
  // The warm-up's thread by its name: pango's own threads come and go as they please.
  auto warmUps = [] {
    long count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::string name;
      std::getline(std::ifstream(task.path() / "comm"), name);
      if (name == "font warm-up") ++count;
    }
    return count;
  };
  ASSERT_EQ(warmUps(), 0);
  {
    FontLoading fonts = startLoadingFonts();
    TextStyle style;
    style.size = 31;
    warmFonts({{style, "a text nobody measures"}});
    EXPECT_EQ(warmUps(), 1);
  }
  // Joined, a thread may still be listed for a moment while the kernel finishes its exit; one left
  // running stays listed.
  for (int i = 0; i < 1000 && warmUps() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(warmUps(), 0);
}
