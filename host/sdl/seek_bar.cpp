/*
 * Lays out the seek bar, converts between x positions and show time, decides when the bar is
 * visible, and paints it. Fit sets the geometry and marks that the other steps build on. LookAt
 * then turns a show time into a Look, which DrawBar paints without needing the SeekBar. Wall time
 * governs only whether the bar is shown; show time governs where the thumb stands.
 */
#include "host/sdl/seek_bar.h"

#include <algorithm>
#include <cstdio>

#include "platform/machine/font.h"

namespace host {
namespace {

constexpr int kGlyphWidth = 8, kGlyphHeight = 16;

// How far the scenes' ticks reach above and below the track.
int TickReach(int bandHeight) { return std::max(2, bandHeight / 6); }

}  // namespace

// A 640x480 picture gets a band 40 high at y 440, and in it a track 600 wide and 5 high at (20,
// 457). The lower limits keep the bar usable in a tiny picture.
void SeekBar::Fit(Size picture, const ShowMarks& marks) {
  int height = std::max(12, picture.height / 12);
  band_ = {0, picture.height - height, picture.width, height};
  int margin = height / 2, thickness = std::max(2, height / 8);
  track_ = {margin, band_.y + (height - thickness) / 2, std::max(1, picture.width - 2 * margin), thickness};
  length_ = marks.length;
  scenes_.clear();
  for (const SceneMark& scene : marks.scenes) scenes_.push_back(scene.at);
}

// The track's last pixel is the show's end, so that both ends can be reached.
machine::Nanos SeekBar::MomentAt(int x) const {
  // At least 1, as it is the divisor below.
  int last = std::max(1, track_.width - 1);
  int along = std::clamp(x - track_.x, 0, last);
  // Multiplied before dividing, so the fraction is not lost. On a track 600 wide at x 20, x 619 is
  // 599 of 599 and gives the full length.
  return machine::Nanos{length_.count() * along / last};
}

int SeekBar::XAt(machine::Nanos at) const {
  // Without a length there is nothing to divide by, so the thumb rests at the start.
  if (length_.count() <= 0) return track_.x;
  int last = std::max(1, track_.width - 1);
  auto clamped = std::clamp(at, machine::Nanos{0}, length_);
  // Rounded, so that the moment at any x lands back on it.
  return track_.x + static_cast<int>((clamped.count() * last + length_.count() / 2) / length_.count());
}

void SeekBar::PointerAt(Point place, Point onScreen, machine::Nanos wall) {
  // The first report only sets the place to compare with, so it does not show the bar.
  if (onScreen_ && *onScreen_ != onScreen) movedAt_ = wall;
  onScreen_ = onScreen;
  pointer_ = place;
}

bool SeekBar::Press(Point place) {
  pointer_ = place;
  // A press anywhere in the band starts a drag, not just one on the thumb or the track.
  dragging_ = Inside(band_, place.x, place.y);
  return dragging_;
}

bool SeekBar::Shown(machine::Nanos wall, bool held) const {
  // At exactly kShowFor after the last movement the bar is already hidden.
  return held || dragging_ || (movedAt_ && wall - *movedAt_ < kShowFor);
}

std::optional<SeekBar::Look> SeekBar::LookAt(machine::Nanos at, machine::Nanos wall, bool held) const {
  if (!Shown(wall, held) || band_.height <= 0) return std::nullopt;
  int x = XAt(at);
  // A band 40 high gives a thumb of 10 by 24, centred on x and on the band's height.
  int thumbWidth = std::max(4, band_.height / 4), thumbHeight = band_.height * 3 / 5;
  Look look{
      band_,        track_,
      x - track_.x, {x - thumbWidth / 2, band_.y + (band_.height - thumbHeight) / 2, thumbWidth, thumbHeight},
      {},           {},
      {},           0};
  for (machine::Nanos scene : scenes_) look.ticks.push_back(XAt(scene));
  char time[48];
  std::snprintf(time, sizeof time, "%.1f / %.1f s", machine::ToSeconds(at), machine::ToSeconds(length_));
  look.time = time;
  // Whole glyph rows that fit above the ticks. A band 40 high leaves 11 pixels, so scale 0 and no
  // text; one 80 high leaves 22, so scale 1.
  look.scale = (track_.y - TickReach(band_.height) - band_.y) / kGlyphHeight;
  int width = static_cast<int>(look.time.size()) * kGlyphWidth * look.scale;
  // A text wider than the track is cut off at the track's end by the clipping in DrawText.
  look.text = {track_.x, band_.y, std::min(width, track_.width), kGlyphHeight * look.scale};
  return look;
}

namespace {

constexpr uint32_t kTrack = 0x909090, kPlayed = 0xE03030, kMark = 0xFFFFFF, kThumb = 0xFFFFFF,
                   kText = 0xFFFFFF;

// Fills what of `rect` lies in `rows` and within `bounds`.
void Fill(const Rect& rect, const Rect& bounds, RowSpan rows, uint32_t* first, size_t pitch,
          uint32_t colour) {
  int left = std::max(rect.x, bounds.x), right = std::min(rect.x + rect.width, bounds.x + bounds.width);
  int top = std::max({rect.y, bounds.y, rows.first});
  int bottom = std::min({rect.y + rect.height, bounds.y + bounds.height, rows.end});
  // `first` points at row rows.first, so y is taken relative to it. An empty overlap fills
  // nothing, which also keeps the count from going negative.
  for (int y = top; y < bottom && left < right; ++y)
    std::fill_n(first + static_cast<size_t>(y - rows.first) * pitch + left, right - left, colour);
}

// Each set bit of a glyph becomes a square of `scale` pixels, the highest bit being the leftmost.
// With scale 0 nothing is drawn.
void DrawText(const SeekBar::Look& look, RowSpan rows, uint32_t* first, size_t pitch) {
  int scale = look.scale;
  for (size_t i = 0; i < look.time.size() && scale > 0; ++i) {
    const auto& glyph = machine::kFont8x16[static_cast<unsigned char>(look.time[i])];
    int left = look.text.x + static_cast<int>(i) * kGlyphWidth * scale;
    for (int y = 0; y < kGlyphHeight; ++y)
      for (int x = 0; x < kGlyphWidth; ++x)
        if (glyph[y] & (0x80 >> x))
          Fill({left + x * scale, look.text.y + y * scale, scale, scale}, look.text, rows, first, pitch,
               kText);
  }
}

}  // namespace

// Half the picture shows through the band, so that the marks stand out on any picture.
void DrawBar(const SeekBar::Look& look, RowSpan rows, uint32_t* first, size_t pitch) {
  const Rect& band = look.band;
  for (int y = std::max(rows.first, band.y); y < std::min(rows.end, band.y + band.height); ++y) {
    uint32_t* row = first + static_cast<size_t>(y - rows.first) * pitch + band.x;
    // The shift halves all three channels at once, and the mask drops the bit each one passes to
    // its neighbour: 0xFF8040 becomes 0x7F4020. The rows must hold a freshly painted picture, or
    // the band darkens further with each drawing.
    for (int x = 0; x < band.width; ++x) row[x] = (row[x] >> 1) & 0x7F7F7F;
  }
  const Rect& track = look.track;
  // Later fills cover earlier ones: the played part lies over the track, the ticks over both, and
  // the thumb and the text on top.
  Fill(track, band, rows, first, pitch, kTrack);
  Fill({track.x, track.y, look.played, track.height}, band, rows, first, pitch, kPlayed);
  int reach = TickReach(band.height), width = std::max(1, band.height / 16);
  for (int x : look.ticks)
    Fill({x, track.y - reach, width, track.height + 2 * reach}, band, rows, first, pitch, kMark);
  Fill(look.thumb, band, rows, first, pitch, kThumb);
  DrawText(look, rows, first, pitch);
}

bool SeekBar::Inside(const Rect& rect, int x, int y) {
  return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

}  // namespace host
