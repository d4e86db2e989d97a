#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/command_line.h"

namespace host {

// A video's recipe, kept in its container's tags: the program's version, the
// options that shape the show as one line the command line parser reads back,
// and the show's files by their SHA-256.
inline constexpr char kVersionTag[] = "VORL_VERSION";
inline constexpr char kRecipeTag[] = "VORL_RECIPE";
inline constexpr char kDataTag[] = "VORL_DATA";
// Where the video begins in show time, in seconds: for the verdict's show times.
inline constexpr char kStartTag[] = "VORL_SHOW_START";

// The tags of a video that begins at `start` in show time, of a show whose
// files are `dataHashes` ("name:sha256" words), however the host hashed them.
std::map<std::string, std::string> RecipeTags(const Options& options, machine::Nanos start,
                                              const std::string& dataHashes);
// The same as NAME=VALUE lines, for a file with a comment in place of tags.
std::string RecipeText(const Options& options, machine::Nanos start, const std::string& dataHashes);
// Tags as NAME=VALUE lines, and back.
std::string TagsText(const std::map<std::string, std::string>& tags);
std::map<std::string, std::string> TagsIn(const std::string& text);

// The line's words, each quoted where it needs to be, and back; nothing when
// a quote is left open.
std::string QuotedLine(const std::vector<std::string>& words);
std::optional<std::vector<std::string>> LineWords(const std::string& line);

}  // namespace host
