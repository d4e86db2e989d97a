#include "host/clip/gif_clip.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "tools/gifenc/gif_blocks.h"
#include "tools/gifenc/lzw_encoder.h"

namespace host {
namespace {

constexpr int64_t kSlot = 10'000'000;  // the format's delays are in hundredths of a second
constexpr int64_t kShortestDelay = 2;

int64_t SlotOf(machine::Nanos at) { return (at.count() + kSlot / 2) / kSlot; }

std::string Word(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

// Loop for ever.
std::string LoopForEver() {
  return gifenc::ExtensionBlock({0xFF, {"NETSCAPE2.0", std::string("\x01", 1) + Word(0)}});
}

std::string Comment(std::string_view text) {
  gifenc::Extension comment{0xFE, {}};
  for (size_t at = 0; at < text.size(); at += 255) comment.subBlocks.emplace_back(text.substr(at, 255));
  return gifenc::ExtensionBlock(comment);
}

gifenc::Colour ColourOf(uint32_t pixel) {
  return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)};
}

struct Rect {
  int left, top, right, bottom;  // right and bottom past the last
};

std::optional<Rect> Changed(const std::vector<uint32_t>& now, const std::vector<uint32_t>& was, int width,
                            int height) {
  Rect r{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    const uint32_t* a = &now[static_cast<size_t>(y) * width];
    const uint32_t* b = &was[static_cast<size_t>(y) * width];
    int first = 0;
    while (first < width && a[first] == b[first]) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (a[last] == b[last]) --last;
    r = {std::min(r.left, first), std::min(r.top, y), std::max(r.right, last + 1), y + 1};
  }
  if (r.right == 0) return std::nullopt;
  return r;
}

}  // namespace

GifClip::GifClip(int width, int height, uint8_t aspect)
    : width_(width), height_(height), canvas_(static_cast<size_t>(width) * height, 0), aspect_(aspect) {
  if (width > 0xFFFF || height > 0xFFFF) throw std::invalid_argument("a GIF is at most 65535 pixels a side");
}

// A picture is written once the next is known to stand long enough: one
// shown for too short a time gives way to the next, which starts on time,
// and the one before it is held until then. The first always stands.
void GifClip::Show(const uint32_t* pixels, machine::Nanos at) {
  Waiting picture{{pixels, pixels + canvas_.size()}, SlotOf(at)};
  if (held_ && picture.pixels == held_->pixels) return;  // still the same picture
  if (held_ && ready_ && picture.slot - held_->slot < kShortestDelay) {
    held_ = std::move(picture);
    return;
  }
  if (ready_) Write(*ready_, held_->slot - ready_->slot);
  ready_ = std::move(held_);
  held_ = std::move(picture);
}

std::string GifClip::Finish(machine::Nanos end, std::string_view comment) {
  if (ready_) Write(*ready_, held_->slot - ready_->slot);
  if (held_) Write(*held_, std::max<int64_t>(1, SlotOf(end) - held_->slot));
  ready_.reset();
  held_.reset();
  std::string file = std::move(bytes_);
  if (!comment.empty()) file.insert(headerEnd_, Comment(comment));
  file += gifenc::kTrailer;
  return file;
}

void GifClip::Write(const Waiting& frame, int64_t delay) {
  ++written_;
  bool first = bytes_.empty();
  Rect r = first ? Rect{0, 0, width_, height_}
                 : Changed(frame.pixels, canvas_, width_, height_).value_or(Rect{0, 0, 1, 1});
  // The rectangle's colours, each once, in the order met; the next free index
  // stands for an unchanged pixel.
  std::map<uint32_t, uint8_t> index;
  std::vector<uint32_t> colours;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      uint32_t pixel = frame.pixels[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF;
      if (index.emplace(pixel, static_cast<uint8_t>(colours.size())).second) colours.push_back(pixel);
      if (colours.size() > 256) throw std::invalid_argument("a picture of more than 256 colours");
    }
  if (first) global_ = colours;
  // The file's own table where it holds every colour and a free entry.
  bool global = !first && global_.size() < 256 && std::ranges::all_of(colours, [&](uint32_t c) {
    return std::ranges::find(global_, c) != global_.end();
  });
  const std::vector<uint32_t>& table = first || global ? global_ : colours;
  if (global) {
    index.clear();
    for (size_t i = 0; i < table.size(); ++i) index[table[i]] = static_cast<uint8_t>(i);
  }
  std::optional<uint8_t> transparent;
  if (!first && table.size() < 256) transparent = static_cast<uint8_t>(table.size());
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(r.right - r.left) * (r.bottom - r.top));
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      size_t at = static_cast<size_t>(y) * width_ + x;
      uint32_t pixel = frame.pixels[at] & 0xFFFFFF;
      pixels.push_back(transparent && pixel == (canvas_[at] & 0xFFFFFF) ? *transparent : index[pixel]);
    }
  std::vector<gifenc::Colour> entries;
  for (uint32_t c : table) entries.push_back(ColourOf(c));
  // The file's table keeps a free entry for the frames after the first.
  if (transparent || (first && table.size() < 256)) entries.push_back({0, 0, 0});
  int bits = gifenc::TableBits(entries.size());
  if (first) {
    bytes_ = gifenc::Header("GIF89a", static_cast<uint16_t>(width_), static_cast<uint16_t>(height_),
                            static_cast<uint8_t>(gifenc::kHasColourTable | (bits - 1) << 4 | (bits - 1)), 0,
                            aspect_);
    bytes_ += gifenc::ColourTable(entries);
    bytes_ += LoopForEver();
    headerEnd_ = bytes_.size();
  }
  // Leave each frame in place; the next draws over it.
  uint8_t packed = 1 << 2 | (transparent ? 1 : 0);
  bytes_ += gifenc::ExtensionBlock(
      {0xF9,
       {std::string(1, static_cast<char>(packed)) + Word(static_cast<int>(std::min<int64_t>(delay, 0xFFFF))) +
        static_cast<char>(transparent.value_or(0))}});
  bytes_ += gifenc::ImageDescriptor(
      static_cast<int16_t>(r.left), static_cast<int16_t>(r.top), static_cast<uint16_t>(r.right - r.left),
      static_cast<uint16_t>(r.bottom - r.top),
      first || global ? 0 : static_cast<uint8_t>(gifenc::kHasColourTable | (bits - 1)));
  if (!first && !global) bytes_ += gifenc::ColourTable(entries);
  gifenc::LzwOptions lzw;
  lzw.minimumCodeSize = std::max(2, bits);
  bytes_ += static_cast<char>(lzw.minimumCodeSize);
  bytes_ += gifenc::SubBlocks(gifenc::PackCodes(gifenc::EncodeCodes(pixels, lzw)));
  for (int y = r.top; y < r.bottom; ++y)
    std::copy_n(&frame.pixels[static_cast<size_t>(y) * width_ + r.left], r.right - r.left,
                &canvas_[static_cast<size_t>(y) * width_ + r.left]);
}

}  // namespace host
