/*
 * Passes each picture to one of two scalers, chosen in Resize; the sharp one is resized either
 * way, as Native and Picture read their sizes from it.
 */
#include "host/view/picture_scaler.h"

namespace host {

void PictureScaler::Resize(Size native, Size picture, Look look) {
  look_ = look;
  sharp_.Resize(native, picture);
  crt_ = look == Look::kCrt && CrtFormFor(native, picture) != CrtForm::kNone;
  if (crt_) crtScaler_.Resize(native, picture);
}

void PictureScaler::Scale(std::span<const uint32_t> native, RowSpan changed, uint32_t* out, size_t pitch) {
  if (crt_) {
    crtScaler_.Scale(native, changed, out, pitch);
  } else {
    sharp_.Scale(native, changed, out, pitch);
  }
}

}  // namespace host
