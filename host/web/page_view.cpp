/*
 * Keeps a native-size copy of the picture and sends the page the rows that changed. Take copies
 * rows in and widens the pending span; Show empties the span and converts its rows by the sharp
 * path or the crt one. A new picture size, output size or look makes every row pending. Show and
 * Refit call each other, which settles because Refit stores the new output size first.
 */
#include "host/web/page_view.h"

#include <algorithm>

#include "host/web/page_bridge.h"

namespace host {
namespace {

// 0RGB words to the page's RGBA bytes, in place.
void ToRgba(std::span<uint32_t> pixels) {
  // 0x00112233 becomes 0xFF332211, which little-endian memory holds as the bytes 11 22 33 FF.
  for (uint32_t& p : pixels) p = 0xFF000000u | (p & 0xFF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
}

}  // namespace

void PageView::Take(const machine::Picture& picture, RowSpan changed, machine::Nanos at) {
  takenAt_ = at;
  if (picture.width != native_.width || picture.height != native_.height) {
    native_ = picture;
    pending_ = {0, picture.height};
    return;
  }
  size_t width = static_cast<size_t>(picture.width);
  std::copy(picture.pixels.begin() + changed.first * width, picture.pixels.begin() + changed.end * width,
            native_.pixels.begin() + changed.first * width);
  // Joined, not replaced: several pictures may be taken before one is shown, and the page needs
  // the rows of each.
  pending_ = Union(pending_, changed);
}

void PageView::Show() {
  if (page::OutputSize() != output_) return Refit();
  if (!Pending()) return;
  Size native{native_.width, native_.height}, picture{place_.width, place_.height};
  // Leaves before the pending span is emptied, so the rows wait until the picture has a place.
  if (picture.width <= 0 || picture.height <= 0) return;
  RowSpan changed = std::exchange(pending_, RowSpan{0, 0});
  if (look_ == Look::kCrt && CrtFormFor(native, picture) != CrtForm::kNone) {
    ShowCrt(native, picture, changed);
  } else {
    ShowNative(native, changed);
  }
}

// The page's canvas holds the display's own pixels, and the browser scales them
// to their place by the nearest pixel: every pixel's centre keeps its colour.
void PageView::ShowNative(Size native, RowSpan changed) {
  size_t width = static_cast<size_t>(native.width);
  rgba_.resize(width * static_cast<size_t>(native.height));
  std::span<uint32_t> rows(rgba_.data() + changed.first * width, (changed.end - changed.first) * width);
  // Copied afresh each time because ToRgba works in place: native_ must stay 0RGB for the scaler
  // and WritePng.
  std::copy_n(native_.pixels.begin() + changed.first * width, rows.size(), rows.begin());
  ToRgba(rows);
  page::Present(rows, native, place_, changed, takenAt_);
}

// The monitor's look needs the output's own pixels: the canvas holds the picture scaled here.
void PageView::ShowCrt(Size native, Size picture, RowSpan changed) {
  if (crtSizes_ != std::pair{native, picture}) {
    crt_.Resize(native, picture);
    crtSizes_ = {native, picture};
    // Nothing scaled for the old sizes can be kept, so all rows are done again.
    changed = {0, native.height};
  }
  // `changed` counts native rows and `reach` output rows; the buffer and the page go by `reach`.
  RowSpan reach = crt_.Reach(changed);
  size_t width = static_cast<size_t>(picture.width);
  rgba_.resize(width * static_cast<size_t>(picture.height));
  std::span<uint32_t> rows(rgba_.data() + reach.first * width, (reach.end - reach.first) * width);
  crt_.Scale(native_.pixels, changed, rows.data(), width);
  ToRgba(rows);
  page::Present(rows, picture, place_, reach, takenAt_);
}

void PageView::Refit() {
  output_ = page::OutputSize();
  place_ = PictureRect(output_);
  pending_ = {0, native_.height};
  Show();
}

void PageView::SetLook(Look look) {
  look_ = look;
  pending_ = {0, native_.height};
  Show();
}

bool PageView::WritePng(PngWriter write, const std::filesystem::path& file) const {
  if (native_.pixels.empty()) return false;
  machine::Frame frame{native_.width, native_.height, {}, {}, {}};
  frame.rgb.reserve(native_.pixels.size() * 3);
  for (uint32_t p : native_.pixels)
    frame.rgb.insert(frame.rgb.end(),
                     {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
  return write(frame, file);
}

}  // namespace host
