#include "host/video/recipe.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "host/files/data_folder.h"

namespace host {
namespace {

// The files the show reads from its folder.
constexpr const char* kShowFiles[] = {"kr-z12.gif", "rumble.wav"};

std::optional<std::string> Sha256(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::unique_ptr<AVSHA, void (*)(void*)> sha(av_sha_alloc(), av_free);
  if (!sha) return std::nullopt;
  av_sha_init(sha.get(), 256);
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    av_sha_update(sha.get(), reinterpret_cast<const uint8_t*>(block), static_cast<size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  uint8_t digest[32];
  av_sha_final(sha.get(), digest);
  std::string hex;
  for (uint8_t byte : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    hex += two;
  }
  return hex;
}

bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_=.:,/+").find(c) != std::string_view::npos;
}

}  // namespace

std::filesystem::path ShowFolder(const Options& options) {
  return options.dir.empty() ? DataFolder() : options.dir;
}

std::string DataHashes(const std::filesystem::path& folder) {
  std::string words;
  for (const char* name : kShowFiles) {
    if (!words.empty()) words += ' ';
    words.append(name).append(":").append(Sha256(folder / name).value_or("missing"));
  }
  return words;
}

std::map<std::string, std::string> RecipeTags(const Options& options, const ShowSession& session,
                                              machine::Nanos start) {
  std::vector<std::string> recipe = options.recipe;
  if (session.Host() == HostKind::kWindow && !options.clock) {
    auto hundredths = std::lround(session.Config().timeOfDayAtStart * 100);
    char clock[64];
    std::snprintf(clock, sizeof clock, "--clock=%02ld:%02ld:%02ld.%02ld", hundredths / 360000,
                  hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    recipe.emplace_back(clock);
  }
  return {{kVersionTag, VORL_VERSION},
          {kRecipeTag, QuotedLine(recipe)},
          {kDataTag, DataHashes(ShowFolder(options))},
          {kStartTag, std::to_string(machine::ToSeconds(start))}};
}

std::string TagsText(const std::map<std::string, std::string>& tags) {
  std::string text;
  for (const auto& [name, value] : tags) text += name + "=" + value + "\n";
  return text;
}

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
    bool plain = !word.empty() && std::all_of(word.begin(), word.end(), Plain);
    if (plain) {
      line += word;
      continue;
    }
    line += '\'';
    for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

std::optional<std::vector<std::string>> LineWords(const std::string& line) {
  std::vector<std::string> words;
  std::optional<std::string> word;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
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
  if (quoted) return std::nullopt;
  if (word) words.push_back(*word);
  return words;
}

}  // namespace host
