#pragma once

#include <cstdint>
#include <span>

#include "host/view/crt_scaler.h"
#include "host/view/look.h"
#include "host/view/sharp_scaler.h"

namespace host {

// The one scaling of a native picture to its place in an output, in a look:
// sharp, or the period monitor where the output has the pixels to show it
// (CrtFormFor) and sharp where it has not.
class PictureScaler {
 public:
  void Resize(Size native, Size picture, Look look);
  Size Native() const { return sharp_.Native(); }
  Size Picture() const { return sharp_.Picture(); }
  Look Looks() const { return look_; }

  RowSpan Reach(RowSpan changed) const { return crt_ ? crtScaler_.Reach(changed) : sharp_.Reach(changed); }
  // As SharpScaler::Scale; after a Resize that changed anything, all rows must be changed.
  void Scale(std::span<const uint32_t> native, RowSpan changed, uint32_t* out, size_t pitch);

 private:
  Look look_ = Look::kSharp;
  bool crt_ = false;
  SharpScaler sharp_;
  CrtScaler crtScaler_;
};

}  // namespace host
