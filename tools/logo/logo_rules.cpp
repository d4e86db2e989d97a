/*
 * Checks a draw list by playing it through without drawing. RuleWalk goes over the operations once
 * in order, keeping the colours, cursor column, line ends and tag cells that they would produce,
 * and each Check overload compares its operation with that state before updating it. A break is
 * recorded and the walk goes on, so one run reports the faults of the whole list. The opening and
 * closing colour changes are handled apart from the rows between them.
 */
#include "tools/logo/logo_rules.h"

#include <cstdint>
#include <optional>

namespace logo {
namespace {

constexpr int kColumns = 80;
constexpr int kMaxLineEnds = 23;
constexpr size_t kMaxText = 16;
constexpr int kMaxTagCells = 4;

// Holds the same bytes as the glyph table of the art reader; a byte missing here is reported even
// though the art was read without complaint.
bool InRepertoire(uint8_t code) {
  switch (code) {
    case 0x20:
    case 0x2E:
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFA:
    case 0xFE: return true;
    default: return false;
  }
}

// The full stop lies in this range too, but CheckGlyph asks InRepertoire first, so it does not
// count towards the tag.
bool IsTagCharacter(uint8_t code) { return code > 0x20 && code < 0x7F; }

bool IsStylePair(int foreground, int background) {
  if (background != 0) return foreground == 8 && (background == 1 || background == 5 || background == 7);
  return foreground == 1 || foreground == 2 || foreground == 5 || foreground == 7 || foreground == 8;
}

// Gives null both past the end and for another kind of operation, so callers need no bounds check
// of their own.
const LogoWrite* AsWrite(std::span<const LogoOp> ops, size_t at) {
  return at < ops.size() ? std::get_if<LogoWrite>(&ops[at]) : nullptr;
}

bool IsEmptyWrite(std::span<const LogoOp> ops, size_t at, bool lineEnd) {
  const LogoWrite* write = AsWrite(ops, at);
  return write && write->text.empty() && write->lineEnd == lineEnd;
}

bool IsMoveToColumn1(std::span<const LogoOp> ops, size_t at) {
  const auto* move = at < ops.size() ? std::get_if<LogoColumn>(&ops[at]) : nullptr;
  return move && move->column == 1;
}

// Write, move to column 1, empty write, empty write with the line end.
bool IsRowEnd(std::span<const LogoOp> ops, size_t lineEndAt) {
  // The index is unsigned, so without this test the subtractions below would wrap round for a line
  // end among the first three operations.
  if (lineEndAt < 3) return false;
  // The first of the four may carry text; it only has to be a write without a line end.
  const LogoWrite* first = AsWrite(ops, lineEndAt - 3);
  return first && !first->lineEnd && IsMoveToColumn1(ops, lineEndAt - 2) &&
         IsEmptyWrite(ops, lineEndAt - 1, false) && IsEmptyWrite(ops, lineEndAt, true);
}

class RuleWalk {
 public:
  explicit RuleWalk(std::span<const LogoOp> ops) : ops_(ops) {}

  std::vector<std::string> Run() {
    if (ops_.empty() || !std::holds_alternative<LogoClear>(ops_[0]))
      Break(0, "the list does not begin with the clear");
    // Operation 0 is passed over even when it is not the clear, as that break has already been
    // recorded.
    size_t at = ops_.empty() ? 0 : 1;
    at = ColourGroup(at, "the opening colour group");
    // Found from the back, so that the trailing colour changes are checked once, as the closing
    // group. The scan stops at the end of the opening group: a list of a clear and colours alone
    // has an empty closing group, which is a break.
    size_t closingGroup = ops_.size();
    while (closingGroup > at && std::holds_alternative<LogoColour>(ops_[closingGroup - 1])) --closingGroup;
    for (; at < closingGroup; ++at) std::visit([&](const auto& op) { Check(at, op); }, ops_[at]);
    if (lineEnds_ == 0) Break(at, "the list draws no row");
    if (lineEnds_ > kMaxLineEnds) Break(at, std::to_string(lineEnds_) + " line ends scroll the screen");
    // A counted line end lies before closingGroup, so closingGroup is at least 1 and the
    // subtraction cannot wrap.
    if (lineEnds_ > 0 && !IsEmptyWrite(ops_, closingGroup - 1, true))
      Break(closingGroup, "the last row does not close with the row end");
    ColourGroup(closingGroup, "the closing colour group");
    return breaks_;
  }

 private:
  // Colour changes from `at` on, which must leave 7 on 0; returns the first op after them.
  size_t ColourGroup(size_t at, const std::string& name) {
    size_t first = at;
    for (; at < ops_.size(); ++at) {
      const auto* colour = std::get_if<LogoColour>(&ops_[at]);
      if (!colour) break;
      Check(at, *colour);
    }
    // Only the colours after the last change count, so 8 on 0 followed by 7 on 0 passes. A group
    // without any change is a break even if the colours are already 7 on 0.
    if (at == first || foreground_ != 7 || background_ != 0) Break(first, name + " does not leave 7 on 0");
    return at;
  }

  void Check(size_t at, const LogoClear&) { Break(at, "a clear inside the picture"); }

  void Check(size_t at, const LogoColour& colour) {
    if (!colour.foreground && !colour.background) Break(at, "a colour change that gives no colour");
    if (colour.foreground && (*colour.foreground < 0 || *colour.foreground > 15))
      Break(at, "foreground " + std::to_string(*colour.foreground) + " (blinking or out of range)");
    if (colour.background && (*colour.background < 0 || *colour.background > 7))
      Break(at, "background " + std::to_string(*colour.background) + " (bright or out of range)");
    // A half that is not given keeps its value, as a change may set the foreground or background
    // alone.
    foreground_ = colour.foreground.value_or(foreground_);
    background_ = colour.background.value_or(background_);
  }

  void Check(size_t at, const LogoColumn& move) {
    // In a row end the move comes two operations before the line end: a move at 10 belongs to a
    // line end at 12. This is the one move that may go back.
    if (move.column == 1 && IsRowEnd(ops_, at + 2)) {
      column_ = 1;
      return;
    }
    if (move.column < 1 || move.column > kColumns)
      Break(at, "column move to " + std::to_string(move.column) + " is off the row");
    else if (move.column <= column_)
      Break(at, "column move to " + std::to_string(move.column) + " does not go forward on the row");
    // The column is taken over even after a break, so that later operations are measured from
    // where the move leads.
    column_ = move.column;
  }

  void Check(size_t at, const LogoWrite& write) {
    if (write.text.size() > kMaxText) Break(at, "a text of more than 16 characters");
    // An empty write shows no glyph, so any colours may be set when it comes, as in the row end.
    if (!write.text.empty() && !IsStylePair(foreground_, background_))
      Break(at, "colour pair " + std::to_string(foreground_) + " on " + std::to_string(background_));
    // Column 65 plus 16 characters ends at 80 and fits; from column 66 the same text would end at
    // 81.
    if (!write.text.empty() && column_ + static_cast<int>(write.text.size()) - 1 > kColumns)
      Break(at, "a run crosses column 80");
    for (char c : write.text) CheckGlyph(at, static_cast<uint8_t>(c));
    column_ += static_cast<int>(write.text.size());
    if (!write.lineEnd) return;
    // Counted before the shape of the row end is tested, so the message numbers rows from 1 and a
    // malformed row still counts towards the limit.
    ++lineEnds_;
    if (!IsRowEnd(ops_, at))
      Break(at, "row " + std::to_string(lineEnds_) + " does not close with the row end");
    column_ = 1;
  }

  void CheckGlyph(size_t at, uint8_t code) {
    if (InRepertoire(code)) return;
    if (!IsTagCharacter(code)) {
      Break(at, "glyph " + std::to_string(code) + " is not in the repertoire");
      return;
    }
    // The index moves on to the newest write with a tag character, so each further write is
    // reported once and not for each of its characters.
    if (tagWrite_ && *tagWrite_ != at) Break(at, "the signature tag is split over several writes");
    tagWrite_ = at;
    // Testing for exactly the fifth cell reports an overlong tag once, however long it is.
    if (++tagCells_ == kMaxTagCells + 1) Break(at, "a signature tag of more than four characters");
  }

  void Break(size_t at, const std::string& what) {
    breaks_.push_back("op " + std::to_string(at) + ": " + what);
  }

  std::span<const LogoOp> ops_;
  std::vector<std::string> breaks_;
  // The walk starts from 7 on 0, so an opening change that sets only one half is judged with the
  // other half at that value.
  int foreground_ = 7, background_ = 0;
  int column_ = 1;
  int lineEnds_ = 0;
  int tagCells_ = 0;
  std::optional<size_t> tagWrite_;
};

}  // namespace

std::vector<std::string> RuleBreaks(std::span<const LogoOp> ops) { return RuleWalk{ops}.Run(); }

}  // namespace logo
