/*
 * Gathers what a video's tags are made from: the options, the start in show time and a SHA-256 of
 * each show file. The files are looked for in the folder the options name, or in the data folder
 * when they name none. For a window without a set clock, the time of day its session took is first
 * added to the recipe in a copy of the options.
 */
#include "host/video/recipe.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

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
  // The read that meets the end of the file fails but may still have filled part of the block:
  // gcount keeps that tail in the hash.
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
  if (session.Host() != HostKind::kWindow || options.clock)
    return RecipeTags(options, start, DataHashes(ShowFolder(options)));
  Options taken = options;
  // timeOfDayAtStart counts seconds: 45296.5 becomes 4529650 hundredths and prints as
  // --clock=12:34:56.50.
  auto hundredths = std::lround(session.Config().timeOfDayAtStart * 100);
  char clock[64];
  std::snprintf(clock, sizeof clock, "--clock=%02ld:%02ld:%02ld.%02ld", hundredths / 360000,
                hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
  AddToRecipe(taken.recipe, clock);
  return RecipeTags(taken, start, DataHashes(ShowFolder(options)));
}

}  // namespace host
