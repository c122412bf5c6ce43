#include "setup/answer_line.h"

#include <vector>

#include "common/console.h"
#include "common/ending.h"
#include "common/errors.h"
#include "common/keyboard.h"
#include "setup/answer_editor.h"

namespace tarvolin {
namespace {

// Where the answer line stands on the screen: its first position, which moves up when the
// window scrolls (and may leave the top), and how many characters of it are shown.
struct LineOnScreen {
  int row = 0;
  int column = 0;
  size_t shown = 0;
};

// The screen row and column of position `at` of the line.
void PositionOf(const Console& console, const LineOnScreen& place, size_t at, int* row,
                int* column) {
  int columns = console.CurrentScreen().columns;
  int linear = place.column + static_cast<int>(at);
  *row = place.row + linear / columns;
  *column = linear % columns;
}

// Draws the line from its first position on, blanks what was shown after its end, and puts
// the cursor at the edit's position. When the line, with the place after its end, would pass
// the bottom of the window, the window scrolls up first.
void Redraw(Console& console, LineOnScreen& place, const AnswerEdit& edit) {
  int endRow = 0;
  int endColumn = 0;
  PositionOf(console, place, edit.line.size(), &endRow, &endColumn);
  int below = endRow - (console.CurrentScreen().windowRows - 1);
  if (below > 0) {
    console.ScrollWindowUp(below);
    place.row -= below;
  }
  Text shown = edit.line;
  if (place.shown > shown.size()) shown.append(place.shown - shown.size(), ' ');
  console.DrawText(place.row, place.column, shown);
  place.shown = edit.line.size();
  int row = 0;
  int column = 0;
  PositionOf(console, place, edit.cursor, &row, &column);
  console.MoveCursor(row, column);
}

// The cursor after the last character: on a terminal the line is there already; a redirected
// output gets the line only now, as it ends.
void PlaceCursorAtEnd(Console& console, const LineOnScreen& place, const AnswerEdit& edit) {
  if (console.CurrentScreen().redirected) {
    console.WriteText(edit.line);
    return;
  }
  int row = 0;
  int column = 0;
  PositionOf(console, place, edit.line.size(), &row, &column);
  console.MoveCursor(row, column);
}

// The next key and those typed ahead after it, up to a group's size; a key that ends the
// line ends the group, so that the keys after it wait for the next question. A redirected
// input is taken one byte at a time: nothing in it was typed ahead.
std::vector<int> ReadKeyGroup(Keyboard& keyboard) {
  std::vector<int> group{keyboard.ReadKey()};
  size_t groupSize = keyboard.KeysAreRedirected() ? 1 : kKeyGroupSize;
  while (group.size() < groupSize && !EndsLine(group.back()) && keyboard.KeyReadAhead()) {
    group.push_back(keyboard.ReadKey());
  }
  return group;
}

}  // namespace

Text ReadAnswerLine(Console& console, Keyboard& keyboard) {
  AnswerEdit edit;
  LineOnScreen place;
  place.row = console.CurrentScreen().row;
  place.column = console.CurrentScreen().column;
  bool drawn = !console.CurrentScreen().redirected;
  console.SetCursorShape(CursorShape::kUnderline);
  for (;;) {
    AnswerEdit before = edit;
    GroupOutcome outcome = ApplyKeyGroup(edit, ReadKeyGroup(keyboard));
    for (int i = 0; i < outcome.bells; ++i) console.Bell();
    if (outcome.toggleKeyLine)
      place.row -= console.ShowFunctionKeyLine(!console.CurrentScreen().keyLineShown);
    console.SetCursorShape(edit.insertMode ? CursorShape::kBlock : CursorShape::kUnderline);
    bool changed = edit.line != before.line || edit.cursor != before.cursor;
    if (drawn && (changed || outcome.toggleKeyLine)) Redraw(console, place, edit);
    switch (outcome.ending) {
      case KeyAction::kAccept:
        PlaceCursorAtEnd(console, place, edit);
        return edit.line;
      case KeyAction::kBreak:
        PlaceCursorAtEnd(console, place, edit);
        EndProgram(EndingKind::kBreak);
      case KeyAction::kEndOfInput:
        PlaceCursorAtEnd(console, place, edit);
        RaiseError(kInputPastEndOfFile);
      case KeyAction::kEndingSignal:
        PlaceCursorAtEnd(console, place, edit);
        EndProgram(EndingKind::kSignal);
      default:
        break;
    }
  }
}

}  // namespace tarvolin
