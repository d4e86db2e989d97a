/*
 * Turns timeline entries into the show's scene marks and caption cues. Hear takes the entries as
 * they come and steps through the phases; Begin marks a scene and sets the next phase, so an event
 * outside its phase starts none. TypeLetter closes a row's cue and opens the next as letters come,
 * while HearWait tells the waits of typing from those that end a scene. MarksAt can be asked at
 * any time without ending the collection.
 */
#include "host/marks/show_marks.h"

#include <algorithm>

namespace host {
namespace {

constexpr machine::Nanos kStillOpen = machine::Nanos::max();

// A missing field, or one holding another type than T, gives `otherwise`; nothing is converted.
template <typename T>
T ValueOf(const timeline::Entry& entry, std::string_view key, T otherwise) {
  const timeline::Field* field = entry.Find(key);
  if (!field || !std::holds_alternative<T>(field->value)) return otherwise;
  return std::get<T>(field->value);
}

std::string_view Shown(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<std::string> SceneNamed(std::string_view name) {
  for (std::string_view scene : kSceneNames) {
    std::string dashed(scene);
    std::replace(dashed.begin(), dashed.end(), ' ', '-');
    if (name == scene || name == dashed) return std::string(scene);
  }
  return std::nullopt;
}

// With boundaries at 10, 20 and 30, a cue from 12 to 23 becomes 20 to 30, while one from 12 to 17
// becomes 20 to 20 and is dropped.
std::vector<CaptionCue> CuesOnShow(const std::vector<CaptionCue>& cues,
                                   const std::function<machine::Nanos(machine::Nanos)>& boundaryFrom,
                                   machine::Nanos end) {
  std::vector<CaptionCue> shown;
  for (const CaptionCue& cue : cues) {
    machine::Nanos from = std::min(boundaryFrom(cue.from), end), to = std::min(boundaryFrom(cue.to), end);
    if (from < to) shown.push_back({from, to, cue.text});
  }
  return shown;
}

// listening_ is declared last, so the members Hear uses exist before it starts and outlive it. The
// logo has no event to begin it and is marked at 0.
ShowMarksCollector::ShowMarksCollector(timeline::Listeners& run)
    : listening_(run, [this](const timeline::Entry& entry) { Hear(entry); }) {
  marks_.scenes.push_back({"logo", machine::Nanos{0}});
}

ShowMarks ShowMarksCollector::MarksAt(machine::Nanos now) const {
  ShowMarks marks = marks_;
  // Only the copy's cues are closed; in marks_ they stay open for later calls.
  for (const Line& line : lines_) marks.captions[line.cue].to = now;
  if (phase_ == Phase::kCredits && finalKey_) marks.scenes.push_back({"final key", *finalKey_});
  marks.length = now;
  return marks;
}

void ShowMarksCollector::Hear(const timeline::Entry& entry) {
  std::string_view event = entry.event;
  if (event == "clear") {
    ClearLines(entry.at);
    lastClear_ = entry.at;
  } else if (event == "mode") {
    ClearLines(entry.at);
    std::string_view mode = ValueOf<std::string_view>(entry, "mode", "");
    if (mode == "13h" && phase_ == Phase::kLogo) Begin("titles", Phase::kTitles, entry.at);
    if (mode == "12h" && phase_ == Phase::kMelt) Begin("credits", Phase::kCredits, entry.at);
  } else if (event == "block") {
    if (phase_ == Phase::kTitles) Begin("sound", Phase::kSound, entry.at);
  } else if (event == "caption") {
    typing_ = Typing{std::string(ValueOf<std::string_view>(entry, "text", "")), ValueOf(entry, "row", 0.0)};
    // More text follows, so the wait before it was not the final one.
    finalKey_.reset();
  } else if (event == "letter" && typing_) {
    TypeLetter(static_cast<size_t>(ValueOf(entry, "letters", 0LL)), entry.at);
  } else if (event == "wait") {
    HearWait(entry);
  }
}

// A typed line waits after every step, the first two typing nothing; a wait of
// the script's own ends a scene.
void ShowMarksCollector::HearWait(const timeline::Entry& entry) {
  if (typing_) {
    // For a text of 5 letters the seventh wait ends the typing; the next one is the script's.
    if (++typing_->waits == typing_->text.size() + 2) typing_.reset();
    return;
  }
  machine::Nanos over = entry.at + machine::FromSeconds(ValueOf(entry, "elapsed", 0.0));
  if (phase_ == Phase::kSound) {
    // The picture's hold: it is on the screen, and the melt follows.
    Begin("picture", Phase::kSound, entry.at);
    // The picture's Begin has used up lastClear_, so the melt starts at `over`, the end of the
    // hold.
    Begin("melt", Phase::kMelt, over);
  } else if (phase_ == Phase::kCredits) {
    finalKey_ = over;
  }
}

void ShowMarksCollector::Begin(const char* scene, Phase next, machine::Nanos at) {
  // A clear counts for one scene; with none since the last scene, this one begins at `at`.
  marks_.scenes.push_back({scene, lastClear_.value_or(at)});
  lastClear_.reset();
  phase_ = next;
}

void ShowMarksCollector::TypeLetter(size_t letters, machine::Nanos at) {
  double row = typing_->row;
  // Its first letter goes over whatever line stood on its row.
  if (letters == 1)
    std::erase_if(lines_, [&](const Line& line) {
      if (line.row != row) return false;
      marks_.captions[line.cue].to = at;
      return true;
    });
  std::string_view shown = Shown(std::string_view(typing_->text).substr(0, letters));
  if (shown.empty()) return;
  auto line =
      std::find_if(lines_.begin(), lines_.end(), [row](const Line& other) { return other.row == row; });
  // A typed blank changes nothing seen: "A " is still shown as "A", so its cue goes on.
  if (line != lines_.end() && marks_.captions[line->cue].text == shown) return;
  if (line == lines_.end())
    line = lines_.insert(lines_.end(), Line{row, 0});
  else
    marks_.captions[line->cue].to = at;
  line->cue = marks_.captions.size();
  marks_.captions.push_back({at, kStillOpen, std::string(shown)});
}

void ShowMarksCollector::ClearLines(machine::Nanos at) {
  for (const Line& line : lines_) marks_.captions[line.cue].to = at;
  lines_.clear();
}

}  // namespace host
