/*
 * Turns timed cues into WebVTT or SRT text and writes it as a whole file. CuesWithin cuts and
 * shifts cues to a part of the show, CaptionsText lays them out, and WriteCaptions picks the form
 * from the file's ending before writing. The forms differ in the opening line, the cue numbers,
 * the mark before the milliseconds and the escaping.
 */
#include "host/files/captions_file.h"

#include <algorithm>
#include <cstdio>

#include "host/files/output_file.h"

namespace host {
namespace {

std::string Timestamp(machine::Nanos at, char beforeMillis) {
  // Rounds to the nearest millisecond before splitting, so a carry reaches the seconds: 1.9996 s
  // becomes 00:00:02 and 000.
  long long millis = (at.count() + 500'000) / 1'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%03lld", millis / 3'600'000, millis / 60'000 % 60,
                millis / 1000 % 60, beforeMillis, millis % 1000);
  return text;
}

// WebVTT reads & and < as markup; a typed line has no line ends.
std::string VttText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else
      escaped += c;
  }
  return escaped;
}

}  // namespace

std::vector<CaptionCue> CuesWithin(const std::vector<CaptionCue>& cues, machine::Nanos from,
                                   machine::Nanos to) {
  std::vector<CaptionCue> within;
  // A cue that only touches an edge of the part is left out. For a part from 10 s to 20 s, a cue
  // at 8 s to 12 s becomes 0 s to 2 s.
  for (const CaptionCue& cue : cues)
    if (cue.to > from && cue.from < to)
      within.push_back({std::max(cue.from, from) - from, std::min(cue.to, to) - from, cue.text});
  return within;
}

std::optional<CaptionsForm> CaptionsFormFor(const std::filesystem::path& file) {
  if (file.extension() == ".vtt") return CaptionsForm::kWebVtt;
  if (file.extension() == ".srt") return CaptionsForm::kSrt;
  return std::nullopt;
}

std::string CaptionsText(const std::vector<CaptionCue>& cues, CaptionsForm form) {
  bool vtt = form == CaptionsForm::kWebVtt;
  std::string text = vtt ? "WEBVTT\n\n" : "";
  char beforeMillis = vtt ? '.' : ',';
  for (size_t i = 0; i < cues.size(); ++i) {
    const CaptionCue& cue = cues[i];
    // SRT numbers its cues from 1.
    if (!vtt) text += std::to_string(i + 1) + "\n";
    text += Timestamp(cue.from, beforeMillis) + " --> " + Timestamp(cue.to, beforeMillis) + "\n";
    text += (vtt ? VttText(cue.text) : cue.text) + "\n\n";
  }
  return text;
}

bool WriteCaptions(const std::filesystem::path& file, const std::vector<CaptionCue>& cues) {
  // A file with any other ending gets WebVTT.
  std::string text = CaptionsText(cues, CaptionsFormFor(file).value_or(CaptionsForm::kWebVtt));
  return WriteWholeFile(
      file, [&text](std::FILE* out) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); });
}

}  // namespace host
