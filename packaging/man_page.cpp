// Makes the man page from its template and the program's own --help: the options, the
// window's keys and the exit statuses are --help's entries, so the page tells what the
// program does and nothing else.
//   vorl-man-page TEMPLATE OUTPUT
// The template's lines @OPTIONS@, @KEYS@ and @EXIT_STATUS@ become those entries.
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "host/cli/command_line.h"

namespace {

// One entry of a help section: "  HEAD   text", the text wrapped on further lines; a
// line of the section with no head is a paragraph of its own.
struct Entry {
  std::string head, text;
};

// Where --help's descriptions start, options and footer alike.
constexpr size_t kTextColumn = 30;

std::string HelpText() {
  const char* argv[] = {"vorl-intro", "--help"};
  auto parsed = host::ParseCommandLine(2, argv);
  return std::get<host::Exit>(parsed).text;
}

// The entries of the section that starts with the line `title`, up to a blank line.
std::vector<Entry> Section(const std::string& help, const std::string& title) {
  std::vector<Entry> entries;
  size_t at = help.find("\n" + title + "\n");
  if (at == std::string::npos) return entries;
  std::istringstream lines(help.substr(at + title.size() + 2));
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) break;
    std::string words = line.substr(start);
    size_t gap = words.find("  ");
    if (start > 2 && !entries.empty()) {
      entries.back().text += (entries.back().text.empty() ? "" : " ") + words;
    } else if (gap == std::string::npos && !words.starts_with("-")) {
      entries.push_back({"", words});
    } else if (gap == std::string::npos) {
      // An option's name as long as the column leaves one space before its text.
      if (line.size() <= kTextColumn || line[kTextColumn - 1] != ' ')
        entries.push_back({words, ""});
      else
        entries.push_back({line.substr(start, kTextColumn - 1 - start), line.substr(kTextColumn)});
    } else {
      entries.push_back({words.substr(0, gap), words.substr(words.find_first_not_of(' ', gap))});
    }
  }
  return entries;
}

// Lines of at most 80 bytes, broken at spaces; none starts as a request would.
std::string Wrapped(const std::string& text) {
  std::string out, line;
  std::istringstream words(text);
  auto flush = [&] {
    if (line.empty()) return;
    out += (line.front() == '.' || line.front() == '\'' ? "\\&" : "") + line + "\n";
    line.clear();
  };
  for (std::string word; words >> word;) {
    if (!line.empty() && line.size() + 1 + word.size() > 78) flush();
    line += (line.empty() ? "" : " ") + word;
  }
  flush();
  return out;
}

// Text as roff reads it: a backslash escaped, every "--" a pair of minus signs, a
// sentence's first letter capital and its end a full stop.
std::string Sentence(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      out += "\\e";
    } else if (text[i] == '-' && (text.compare(i, 2, "--") == 0 || (i > 0 && text[i - 1] == '-'))) {
      out += "\\-";
    } else {
      out += text[i];
    }
  }
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  if (!out.empty() && out.back() != '.') out += '.';
  return Wrapped(out);
}

// "FACTOR|max", "T=FILE.png": what the reader fills in italic, literal words bold.
std::string Form(const std::string& form) {
  std::string out, word;
  auto flush = [&] {
    if (word.empty()) return;
    bool placeholder = false;
    for (char c : word) placeholder |= std::isupper(static_cast<unsigned char>(c)) != 0;
    out += (placeholder ? "\\fI" : "\\fB") + word + "\\fR";
    word.clear();
  };
  for (char c : form) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_') {
      word += c;
    } else {
      flush();
      out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
  }
  flush();
  return out;
}

// "-h,--help", "--key T=KEY ...": the names bold, the argument's form after them.
std::string OptionHead(const Entry& entry, bool& repeated) {
  std::string head = entry.head;
  repeated = head.ends_with(" ...");
  if (repeated) head.resize(head.size() - 4);
  size_t space = head.find(' ');
  std::string names = head.substr(0, space), out;
  for (size_t from = 0; from <= names.size();) {
    size_t comma = names.find(',', from);
    std::string name = names.substr(from, comma - from);
    if (!out.empty()) out += ", ";
    out += "\\fB";
    for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
    out += "\\fR";
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (space != std::string::npos) {
    out += ' ';
    out += Form(head.substr(space + 1));
  }
  return out;
}

std::string Options(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& entry : entries) {
    bool repeated = false;
    out += ".TP\n" + OptionHead(entry, repeated) + "\n" + Sentence(entry.text);
    if (repeated) out += "May be given more than once.\n";
  }
  return out;
}

// Keys and statuses: the head bold, a line without one a paragraph after the list.
std::string Tagged(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& entry : entries) {
    if (entry.head.empty()) {
      out += ".PP\n" + Sentence(entry.text);
      continue;
    }
    out += ".TP\n.B \"" + entry.head + "\"\n" + Sentence(entry.text);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vorl-man-page TEMPLATE OUTPUT\n";
    return 64;
  }
  std::string help = HelpText();
  std::vector<Entry> options = Section(help, "Options:"), keys = Section(help, "Keys in the window:"),
                     statuses = Section(help, "Exit status:");
  if (options.empty() || keys.empty() || statuses.empty()) {
    std::cerr << "vorl-man-page: --help lacks its options, keys or exit statuses\n";
    return 1;
  }
  std::ifstream in(argv[1]);
  std::ostringstream page;
  for (std::string line; std::getline(in, line);) {
    if (line == "@OPTIONS@") {
      page << Options(options);
    } else if (line == "@KEYS@") {
      page << Tagged(keys);
    } else if (line == "@EXIT_STATUS@") {
      page << Tagged(statuses);
    } else {
      page << line << "\n";
    }
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << page.str();
  if (!in.eof() || !out.flush()) {
    std::cerr << "vorl-man-page: cannot make " << argv[2] << " from " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
