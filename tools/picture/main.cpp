// picture: paints our scene and writes it as a GIF87a file of 320 x 200 in 256 colours.
#include <cmath>
#include <fstream>
#include <iostream>

#include "tools/gifenc/gif_encoder.h"
#include "tools/picture/palette.h"
#include "tools/picture/scene.h"

namespace {

constexpr int kSamples = 4;  // per pixel and axis

// Clamping first keeps light sums above 1 from passing 255. The result stays fractional because
// palette choice and dithering both work on floats.
float ToSrgb(float linear) {
  float v = picture::Clamp01(linear);
  return 255.0f * (v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f);
}

std::vector<picture::Colour8> Paint() {
  std::vector<picture::Colour8> pixels;
  for (int y = 0; y < picture::kHeight; ++y)
    for (int x = 0; x < picture::kWidth; ++x) {
      picture::Rgb sum;
      for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i)
          sum = sum + picture::SceneColour(static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / kSamples,
                                           static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / kSamples);
      // The mean is taken in linear light, before the sRGB curve: half black and half white
      // samples give 0.5, which encodes to about 187.5, not 127.5.
      sum = sum * (1.0f / (kSamples * kSamples));
      // Pushed row by row, the order from which Dither recovers x and y.
      pixels.push_back({ToSrgb(sum.r), ToSrgb(sum.g), ToSrgb(sum.b)});
    }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: picture OUT.gif\n";
    return 64;
  }
  std::vector<picture::Colour8> painted = Paint();
  gifenc::Picture gif;
  gif.width = picture::kWidth;
  gif.height = picture::kHeight;
  gif.colours = picture::ChoosePalette(painted);
  gif.pixels = picture::Dither(painted, gif.colours);
  gif.lzw.minimumCodeSize = 8;
  std::ofstream out(argv[1], std::ios::binary);
  out << gifenc::EncodeGif(gif);
  // Flushing forces out buffered bytes, so a failed open or write shows up here, before success is
  // returned.
  if (!out.flush()) {
    std::cerr << "picture: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
