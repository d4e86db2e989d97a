// Writes our rumble as an 8-bit mono WAV file: wavgen OUT.wav
#include <cstdio>
#include <string>

#include "tools/wavgen/rumble.h"

namespace {

void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string WaveFile(const std::vector<uint8_t>& samples, uint32_t rate) {
  auto size = static_cast<uint32_t>(samples.size());
  std::string out = "RIFF";
  Put(out, 36 + size, 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, rate, 4);
  Put(out, rate, 4);  // bytes per second
  Put(out, 1, 2);     // bytes per frame
  Put(out, 8, 2);     // bits per sample
  out += "data";
  Put(out, size, 4);
  out.append(samples.begin(), samples.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wavgen OUT.wav\n");
    return 64;
  }
  std::string bytes = WaveFile(wavgen::SynthesiseRumble(), wavgen::kRumbleRate);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "wavgen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
