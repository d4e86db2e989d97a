/*
 * Writes a show's recipe and its companions as lines of name=value, and reads such text back.
 * QuotedLine packs the option words into one line with shell-like quoting, and LineWords takes
 * that line apart into the same words. The two must change together, since a recipe written by one
 * is split by the other.
 */
#include "host/cli/show_recipe.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <utility>

namespace host {
namespace {

// Characters that can stand outside quotes; a word with any other, such as a space or a backslash,
// is quoted whole.
bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_=.:,/+").find(c) != std::string_view::npos;
}

}  // namespace

std::map<std::string, std::string> RecipeTags(const Options& options, machine::Nanos start,
                                              const std::string& dataHashes) {
  return {{kVersionTag, VORL_VERSION},
          {kRecipeTag, QuotedLine(options.recipe)},
          {kDataTag, dataHashes},
          {kStartTag, std::to_string(machine::ToSeconds(start))}};
}

std::string RecipeText(const Options& options, machine::Nanos start, const std::string& dataHashes) {
  return TagsText(RecipeTags(options, start, dataHashes));
}

std::string TagsText(const std::map<std::string, std::string>& tags) {
  std::string text;
  for (const auto& [name, value] : tags) text += name + "=" + value + "\n";
  return text;
}

// The first '=' splits a line, so a value may hold more of them: "a=--speed=max" gives "a" the
// value "--speed=max". A line without one is skipped, and the last of two equal names wins.
std::map<std::string, std::string> TagsIn(const std::string& text) {
  std::map<std::string, std::string> tags;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (auto equals = line.find('='); equals != std::string::npos)
      tags[line.substr(0, equals)] = line.substr(equals + 1);
  return tags;
}

std::string QuotedLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    // An empty word is quoted as '', since bare it would vanish between the spaces.
    bool plain = !word.empty() && std::all_of(word.begin(), word.end(), Plain);
    if (plain) {
      line += word;
      continue;
    }
    line += '\'';
    // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
    // opens them again: it's becomes 'it'\''s'.
    for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

std::optional<std::vector<std::string>> LineWords(const std::string& line) {
  std::vector<std::string> words;
  // Absent means between words, which differs from a word that is empty so far; this is how ''
  // yields an empty word and a run of spaces yields none.
  std::optional<std::string> word;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      // Within quotes a backslash is an ordinary character. The word exists here, because the
      // opening quote created it.
      if (c == '\'')
        quoted = false;
      else
        *word += c;
    } else if (c == ' ') {
      if (word) words.push_back(*std::exchange(word, std::nullopt));
    } else {
      if (!word) word.emplace();
      if (c == '\'')
        quoted = true;
      else if (c == '\\' && i + 1 < line.size())
        *word += line[++i];
      else
        *word += c;
    }
  }
  // A quote left open makes the whole line unreadable, and no partial list is returned.
  if (quoted) return std::nullopt;
  if (word) words.push_back(*word);
  return words;
}

}  // namespace host
