/*
 * Turns looks into names and back; a name must match exactly, in lower case.
 */
#include "host/view/look.h"

namespace host {

std::optional<Look> LookNamed(std::string_view name) {
  if (name == "sharp") return Look::kSharp;
  if (name == "crt") return Look::kCrt;
  return std::nullopt;
}

const char* NameOf(Look look) { return look == Look::kCrt ? "crt" : "sharp"; }

}  // namespace host
