#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/marks/show_marks.h"
#include "host/view/view_geometry.h"

// The page's side of the web host: calls into the script that holds the canvas,
// the audio context and the keyboard (page/page.js sets them up).
namespace page {

bool Attached();
double WallMilliseconds();
// Show time 0 is this moment of the page's clock.
void Started(double wallAtShowZeroMs);
// Returns at `wallMs` on the page's clock, or soon after; the page runs meanwhile.
void SleepUntil(double wallMs);
// The size of the page's output, where the picture goes, in device pixels.
host::Size OutputSize();
// Rows `rows` of the picture on show from show time `at`, 4 bytes a pixel (red,
// green, blue, opaque), the picture `pixels` in size and at `place` in the output.
void Present(std::span<const uint32_t> rgba, host::Size pixels, host::Rect place, host::RowSpan rows,
             machine::Nanos at);
// The next key the visitor pressed, by its name (a character, "Esc", "F1", ...).
std::optional<std::string> TakeKey();
// The visitor's next hold on show time: "play-pause", "frame-step", "frame-back",
// "back", "forward", "previous-scene", "next-scene", "restart", "seek SECONDS",
// "scrub-start" and "scrub-end" about a drag's seeks, "reverse-start" and "reverse-end".
std::optional<std::string> TakeCommand();
// Returns once the visitor has given a key or a command; the page runs meanwhile.
void WaitForInput();
// The show's scenes and length, for the seek bar.
void Marks(const host::ShowMarks& marks);
// The scene on show now, by its name; empty before the first.
void Scene(const std::string& name);
// A typed line that now stands whole on the screen.
void Line(const std::string& text);
// Show time stands still at `atSeconds` (`held`), or runs again from there.
void Held(bool held, double atSeconds);
bool AudioReady();
// Unsigned 8-bit samples, `channels` interleaved, from show time `startSeconds`.
void PlaySamples(std::span<const uint8_t> samples, int channels, double frameRate, double startSeconds);
void Record(const std::string& timelineLine);
// The run ended with `status` at show time `atSeconds`; `refused` when the
// address asked for what the show does not have, `message` saying what.
void Ended(int status, const std::string& message, bool refused, double atSeconds);
// The show's files as the page hashed them: "name:sha256" words.
std::string DataHashes();
// A clip is being made, `fraction` of it so far; the page runs meanwhile, and
// the answer is whether the visitor cancelled it.
bool ClipGoesOn(double fraction);
// The clip of `part` is made (`made`, at `file` in the module's files), or is
// not, for the reason `message` gives (empty: the visitor cancelled it).
void ClipEnded(const std::string& part, bool made, const std::string& file, const std::string& message);

}  // namespace page
