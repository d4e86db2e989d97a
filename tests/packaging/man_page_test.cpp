// The hand-written man page and the program's --help tell the same options, and the
// page tells what a reader looks for in a man page.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "tests/support/capture.h"

namespace {

using testing_support::Capture;
using testing_support::ReadWholeFile;

const std::string kPage = ReadWholeFile("packaging/vorl-intro.6");

// The long names at the start of --help's option lines: "  -h,--help", "  --dir DIR".
std::set<std::string> HelpOptions() {
  std::string help = Capture(VORL_BINARY " --help");
  std::set<std::string> names;
  std::regex line(R"(\n  (?:-[a-z],)?--([a-z][a-z-]*))");
  for (std::sregex_iterator it(help.begin(), help.end(), line), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

// The long names the page's tagged paragraphs open with, in OPTIONS only.
std::set<std::string> PageOptions() {
  size_t from = kPage.find("\n.SH OPTIONS"), to = kPage.find("\n.SH ", from + 1);
  std::string options = kPage.substr(from, to - from);
  std::set<std::string> names;
  std::regex tag(R"(\n\.TP\n\.[BIR]+ (?:\\-h ", " )?\\-\\-([a-z][a-z-]*))");
  for (std::sregex_iterator it(options.begin(), options.end(), tag), end; it != end; ++it)
    names.insert((*it)[1]);
  return names;
}

TEST(ManPage, TellsEveryOptionOfHelpAndNoOther) {
  std::set<std::string> help = HelpOptions(), page = PageOptions();
  ASSERT_GT(help.size(), 10u) << "no options found in --help";
  for (const auto& name : help)
    EXPECT_TRUE(page.count(name)) << "--" << name << " is in --help but not in the man page";
  for (const auto& name : page)
    EXPECT_TRUE(help.count(name)) << "--" << name << " is in the man page but not in --help";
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
  std::string help = Capture(VORL_BINARY " --help");
  std::string statuses = help.substr(help.find("Exit status:"));
  std::regex code(R"(\n  ([0-9]+(?:\+N)?) )");
  int seen = 0;
  for (std::sregex_iterator it(statuses.begin(), statuses.end(), code), end; it != end; ++it, ++seen)
    EXPECT_NE(kPage.find("\n.TP\n.B " + (*it)[1].str() + "\n"), std::string::npos) << (*it)[1];
  EXPECT_GE(seen, 7);
}

}  // namespace
