#include "host/web/page_view.h"

#include <algorithm>

#include "host/web/page_bridge.h"

namespace host {
namespace {

// 0RGB words to the page's RGBA bytes, in place.
void ToRgba(std::span<uint32_t> pixels) {
  for (uint32_t& p : pixels) p = 0xFF000000u | (p & 0xFF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
}

}  // namespace

void PageView::Take(const machine::Picture& picture, RowSpan changed) {
  if (picture.width != native_.width || picture.height != native_.height) {
    native_ = picture;
    pending_ = {0, picture.height};
    return;
  }
  size_t width = static_cast<size_t>(picture.width);
  std::copy(picture.pixels.begin() + changed.first * width, picture.pixels.begin() + changed.end * width,
            native_.pixels.begin() + changed.first * width);
  pending_ = Union(pending_, changed);
}

void PageView::Show() {
  if (page::OutputSize() != output_) return Refit();
  if (!Pending()) return;
  Size native{native_.width, native_.height}, picture{place_.width, place_.height};
  if (picture.width <= 0 || picture.height <= 0) return;
  RowSpan changed = std::exchange(pending_, RowSpan{0, 0});
  if (scaler_.Native() != native || scaler_.Picture() != picture || scaler_.Looks() != look_) {
    scaler_.Resize(native, picture, look_);
    scaled_.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), 0);
    changed = {0, native.height};
  }
  RowSpan reach = scaler_.Reach(changed);
  size_t width = static_cast<size_t>(picture.width);
  std::span<uint32_t> rows(scaled_.data() + reach.first * width, (reach.end - reach.first) * width);
  scaler_.Scale(native_.pixels, changed, rows.data(), width);
  ToRgba(rows);
  page::Present(rows, place_, reach);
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
