#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "host/files/png_writer.h"
#include "host/view/crt_scaler.h"
#include "host/view/look.h"
#include "platform/machine/display.h"

namespace host {

// The picture on the page, handed to it as RGBA rows for its place in the page's output (the output's size
// in device pixels, as the page tells it): at its own size when sharp, scaled to its place in the crt look.
// It keeps the picture as last shown, so that it can be fitted anew and saved after the show as well.
class PageView {
 public:
  // Rows `changed` of `picture`, the picture on show from show time `at`, differ from the picture taken last.
  void Take(const machine::Picture& picture, RowSpan changed, machine::Nanos at);
  // Shows what was taken since the last time, and all of it when the output's size changed.
  void Show();
  // Whether something taken is still to be shown.
  bool Pending() const { return pending_.first < pending_.end; }
  // The picture fitted anew to the output's size.
  void Refit();
  // The picture in `look` from here on, shown at once.
  void SetLook(Look look);
  // The picture at its native size as PNG, by `write`; false when it cannot be written.
  bool WritePng(PngWriter write, const std::filesystem::path& file) const;

 private:
  void ShowNative(Size native, RowSpan changed);
  void ShowCrt(Size native, Size picture, RowSpan changed);

  machine::Picture native_;
  RowSpan pending_{0, 0};  // rows taken and not yet shown
  machine::Nanos takenAt_{0};
  Look look_ = Look::kSharp;
  Size output_{0, 0};
  Rect place_{0, 0, 0, 0};
  CrtScaler crt_;
  std::pair<Size, Size> crtSizes_{};  // the native picture and place the monitor's scaler is made for
  std::vector<uint32_t> rgba_;        // the picture as the page's canvas holds it, RGBA bytes in each word
};

}  // namespace host
