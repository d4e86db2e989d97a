/*
 * Turns each entry of the logo's list into one text-screen call by visiting it with Replay, which
 * needs an overload for every kind in LogoOp to compile.
 */
#include "intro/logo.h"

#include "platform/screen.h"

namespace {

struct Replay {
  void operator()(const LogoClear&) const { ClearScreen(); }
  void operator()(const LogoColour& colour) const { SetColour(colour.foreground, colour.background); }
  void operator()(const LogoColumn& move) const { MoveCursor(std::nullopt, static_cast<float>(move.column)); }
  void operator()(const LogoWrite& write) const { WriteText(write.text, write.lineEnd); }
};

}  // namespace

void DrawLogo() {
  for (const LogoOp& op : logoOps) std::visit(Replay{}, op);
}
