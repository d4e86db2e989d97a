/*
 * Turns the art grid into drawing operations, and those operations into C++ source. The Builder
 * walks each row, skips cells without colour, gathers neighbours of one colour pair into writes
 * and tracks the cursor column and current colours so that it adds only the moves and changes
 * needed. OpsSource then prints the finished list through the SourceLine visitor, using the
 * recorded row starts for its row comments.
 */
#include "tools/logo/logo_build.h"

#include <cctype>
#include <cstdio>

namespace logo {
namespace {

// RuleBreaks allows at most 16 characters in a text, so this must not grow without its limit.
constexpr size_t kMaxRun = 16;
constexpr ColourPair kStartColours{7, 0};

// Serves for one list: Build moves the result out, and the current colours are not reset.
class Builder {
 public:
  OpList Build(const Grid& grid) {
    list_.ops.push_back(LogoClear{});
    list_.ops.push_back(LogoColour{kStartColours.foreground, kStartColours.background});
    for (const auto& row : grid) AddRow(row);
    list_.ops.push_back(LogoColour{kStartColours.foreground, kStartColours.background});
    return std::move(list_);
  }

 private:
  void AddRow(const std::vector<Cell>& row) {
    list_.rowStarts.push_back(list_.ops.size());
    size_t column = 0;  // from 0; the cursor's column minus 1
    for (size_t start = 0; start < row.size();) {
      // An uncoloured cell makes no operation. The next run's column move jumps over it, and at
      // the end of a row nothing is needed.
      if (!row[start].colour) {
        ++start;
        continue;
      }
      ColourPair pair = *row[start].colour;
      size_t end = start;
      while (end < row.size() && end - start < kMaxRun && row[end].colour == pair) ++end;
      // After five untouched cells start is 5 and column 0, giving a move to column 6. When a long
      // run is split at 16 cells, the second part starts where the first ended and needs no move.
      if (start != column) list_.ops.push_back(LogoColumn{static_cast<int16_t>(start + 1)});
      ChangeColours(pair);
      // The write keeps pointing at this string, so it must stay where it is; a deque does not
      // move its elements when it grows at the end, as a vector would.
      std::string& text = list_.texts.emplace_back();
      for (size_t i = start; i < end; ++i) text += static_cast<char>(row[i].code);
      list_.ops.push_back(LogoWrite{text, false});
      column = start = end;
    }
    // These four operations, in this order, are the row end that IsRowEnd looks for. An empty row
    // gets them too.
    list_.ops.push_back(LogoWrite{"", false});
    list_.ops.push_back(LogoColumn{1});
    list_.ops.push_back(LogoWrite{"", false});
    list_.ops.push_back(LogoWrite{"", true});
  }

  // Only the half that differs is set: from 7 on 0 to 8 on 0 gives a foreground of 8 and no
  // background. The colours carry over from row to row, and equal pairs add nothing.
  void ChangeColours(ColourPair pair) {
    LogoColour change;
    if (pair.foreground != current_.foreground) change.foreground = pair.foreground;
    if (pair.background != current_.background) change.background = pair.background;
    if (change.foreground || change.background) list_.ops.push_back(change);
    current_ = pair;
  }

  OpList list_;
  ColourPair current_ = kStartColours;
};

std::string Optional(const std::optional<int16_t>& value) { return value ? std::to_string(*value) : "{}"; }

std::string Literal(std::string_view text) {
  std::string out = "\"";
  bool afterEscape = false;
  for (char c : text) {
    auto code = static_cast<uint8_t>(c);
    if (code >= 0x20 && code < 0x7F && c != '"' && c != '\\') {
      // A hex escape takes in every hex digit that follows it, so the literal is closed and
      // reopened: byte 0xDB and then A is written as "\xDB" "A", which the compiler joins.
      if (afterEscape && std::isxdigit(code)) out += "\" \"";
      out += c;
      afterEscape = false;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", code);
      out += escape;
      afterEscape = true;
    }
  }
  return out + "\"";
}

// std::visit needs an overload for each kind of operation, so a new kind does not compile until it
// is added here.
struct SourceLine {
  std::string operator()(const LogoClear&) const { return "LogoClear{}"; }
  std::string operator()(const LogoColour& c) const {
    return "LogoColour{" + Optional(c.foreground) + ", " + Optional(c.background) + "}";
  }
  std::string operator()(const LogoColumn& m) const { return "LogoColumn{" + std::to_string(m.column) + "}"; }
  std::string operator()(const LogoWrite& w) const {
    return "LogoWrite{" + Literal(w.text) + (w.lineEnd ? ", true}" : ", false}");
  }
};

}  // namespace

OpList BuildOps(const Grid& grid) { return Builder{}.Build(grid); }

std::string OpsSource(const OpList& list) {
  std::string out =
      "// Made from intro/logo_art.txt by tools/logo/make-logo: change the art, not this file.\n"
      "#include \"intro/logo.h\"\n\n"
      "namespace {\n\n"
      "constexpr LogoOp kLogoOps[] = {\n";
  auto nextRow = list.rowStarts.begin();
  for (size_t i = 0; i < list.ops.size(); ++i) {
    // The row starts ascend and each row adds at least four operations, so no two starts coincide
    // and one step forward is enough.
    if (nextRow != list.rowStarts.end() && *nextRow == i) {
      out += "    // row " + std::to_string(nextRow - list.rowStarts.begin() + 1) + "\n";
      ++nextRow;
    }
    out += "    " + std::visit(SourceLine{}, list.ops[i]) + ",\n";
  }
  out +=
      "};\n\n"
      "}  // namespace\n\n"
      "const std::span<const LogoOp> logoOps{kLogoOps};\n";
  return out;
}

}  // namespace logo
