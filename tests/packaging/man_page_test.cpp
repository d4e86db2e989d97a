// The man page the build makes, as mandoc shows it to a reader, tells --help's options,
// keys and exit statuses with their whole descriptions, no word more, and the sections
// a reader looks for in a man page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/capture.h"

namespace {

using testing_support::Capture;
using testing_support::ReadWholeFile;

const std::string kPage = ReadWholeFile(VORL_MAN_PAGE);
const std::string kHelp = Capture(VORL_BINARY " --help");

// The page as a terminal shows it, without the overstrikes of bold and underline.
std::string Rendered() {
  std::string shown = Capture("mandoc -T ascii -O width=500 " VORL_MAN_PAGE), plain;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (i + 1 < shown.size() && shown[i + 1] == '\b') {
      ++i;
    } else {
      plain += shown[i];
    }
  }
  return plain;
}
const std::string kShown = Rendered();

// The rendered section `title`, up to the next heading (a line that starts with a letter).
std::string ShownSection(const std::string& title) {
  size_t from = kShown.find("\n" + title + "\n");
  if (from == std::string::npos) return "";
  size_t to = from + title.size() + 1;
  while ((to = kShown.find('\n', to + 1)) != std::string::npos && to + 1 < kShown.size() &&
         !std::isupper(static_cast<unsigned char>(kShown[to + 1]))) {
  }
  return kShown.substr(from, to - from);
}

// Lower-case runs of letters and digits: what reads the same in help and on the page.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

bool Contains(const std::vector<std::string>& all, const std::vector<std::string>& part) {
  return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

// --help's option lines: the names, and each one's description with its wrapped lines.
struct HelpOption {
  std::string name, description;
};
std::vector<HelpOption> HelpOptions() {
  std::vector<HelpOption> options;
  std::istringstream lines(kHelp.substr(kHelp.find("Options:\n")));
  std::regex name(R"(^  (?:-[a-z],)?--([a-z][a-z-]*))");
  std::smatch found;
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    if (std::regex_search(line, found, name)) {
      // A name with its value that fills the column has its text on the next line.
      bool textHere = line.size() > 30 && line[29] == ' ';
      options.push_back({found[1], textHere ? line.substr(30) : ""});
    } else if (line.starts_with(std::string(30, ' ')) && !options.empty()) {
      options.back().description += " " + line.substr(30);
    }
  }
  return options;
}

// The long names that open the page's option paragraphs.
std::set<std::string> PageOptions() {
  std::set<std::string> names;
  std::string options = ShownSection("OPTIONS");
  std::regex tag(R"(\n {5,9}(?:-h, )?--([a-z][a-z-]*))");
  for (std::sregex_iterator it(options.begin(), options.end(), tag), end; it != end; ++it)
    names.insert((*it)[1]);
  return names;
}

TEST(ManPage, TellsEveryOptionOfHelpWithItsWholeDescriptionAndNoOther) {
  std::vector<HelpOption> help = HelpOptions();
  ASSERT_GT(help.size(), 10u) << "no options found in --help";
  std::vector<std::string> shown = Words(ShownSection("OPTIONS"));
  std::set<std::string> page = PageOptions(), names;
  for (const auto& option : help) {
    names.insert(option.name);
    EXPECT_TRUE(page.count(option.name)) << "--" << option.name << " is in --help but not in the man page";
    EXPECT_TRUE(Contains(shown, Words("--" + option.name))) << option.name;
    EXPECT_TRUE(Contains(shown, Words(option.description)))
        << "the man page tells --" << option.name << " otherwise than --help: " << option.description;
  }
  for (const auto& name : page)
    EXPECT_TRUE(names.count(name)) << "--" << name << " is in the man page but not in --help";
}

// The generated sections say nothing --help does not, so no old word (a codec, a
// limit) can stay behind on the page.
TEST(ManPage, HasNoWordInItsOptionsKeysAndStatusesThatHelpLacks) {
  std::vector<std::string> help = Words(kHelp + " may be given more than once in the window");
  std::set<std::string> known(help.begin(), help.end());
  for (const char* section : {"OPTIONS", "KEYS", "EXIT STATUS"}) {
    std::string text = ShownSection(section);
    ASSERT_GT(text.size(), 100u) << section;
    for (const auto& word : Words(text.substr(text.find('\n', 1))))
      EXPECT_TRUE(known.count(word)) << section << " says '" << word << "', which --help does not";
  }
}

TEST(ManPage, TellsTheKeysOfHelp) {
  std::vector<std::string> shown = Words(ShownSection("KEYS"));
  std::string keys = kHelp.substr(kHelp.find("Keys in the window:\n"));
  keys = keys.substr(0, keys.find("\n\n"));
  std::vector<std::string> all = Words(keys.substr(keys.find('\n')));
  EXPECT_GT(all.size(), 40u);
  std::regex line(R"(\n  ([^ \n][^\n]*?)(?:  +|$))");
  for (std::sregex_iterator it(keys.begin(), keys.end(), line), end; it != end; ++it)
    EXPECT_TRUE(Contains(shown, Words((*it)[1]))) << (*it)[1];
}

TEST(ManPage, HasTheSectionsAReaderLooksFor) {
  size_t at = 0;
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES", "EXIT STATUS",
                              "EXAMPLES", "SEE ALSO"}) {
    size_t found = kPage.find(std::string("\n.SH ") + section + "\n", at);
    EXPECT_NE(found, std::string::npos) << section << " missing or out of order";
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(kPage.rfind(".TH VORL-INTRO 6 ", 0), 0u);
}

// Every exit status --help names is explained on the page.
TEST(ManPage, ExplainsEveryExitStatusOfHelp) {
  std::string statuses = kHelp.substr(kHelp.find("Exit status:"));
  std::string shown = ShownSection("EXIT STATUS");
  std::regex code(R"(\n  ([0-9]+(?:\+N)?) )");
  int seen = 0;
  for (std::sregex_iterator it(statuses.begin(), statuses.end(), code), end; it != end; ++it, ++seen)
    EXPECT_TRUE(std::regex_search(
        shown, std::regex("\n {7}" + std::regex_replace((*it)[1].str(), std::regex("\\+"), "\\+") + "\\s")))
        << (*it)[1];
  EXPECT_GE(seen, 7);
}

}  // namespace
