#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The page's side of the web host: calls into the script that holds the canvas,
// the audio context and the keyboard (page/page.js sets them up).
namespace page {

bool Attached();
double WallMilliseconds();
// Show time 0 is this moment of the page's clock.
void Started(double wallAtShowZeroMs);
// Returns at the page's next display frame; the page runs meanwhile.
void WaitForDisplayFrame();
// The picture at its native size, 4 bytes a pixel: red, green, blue, opaque.
void Present(std::span<const uint8_t> rgba, int width, int height);
// The next key the visitor pressed, by its name (a character, "Esc", "F1", ...).
std::optional<std::string> TakeKey();
bool AudioReady();
// Unsigned 8-bit samples, `channels` interleaved, from show time `startSeconds`.
void PlaySamples(std::span<const uint8_t> samples, int channels, double frameRate, double startSeconds);
void Record(const std::string& timelineLine);
void Ended(int status, const std::string& message);

}  // namespace page
