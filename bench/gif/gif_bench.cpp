// Our decode of data/kr-z12.gif, from the open to the last pixel (without the
// hold), side by side with giflib's DGifSlurp of the same bytes. Ours also counts
// its allocations, against those of the open alone.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

#include "gif/byte_reader.h"
#include "gif/gif_reader.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tests/gif/giflib_decode.h"

namespace {

std::atomic<int64_t> gAllocations = 0;

std::string PictureBytes() {
  std::ifstream in(std::string(VORL_DATA_DIR) + "/kr-z12.gif", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void OurDecode(benchmark::State& state) {
  auto pc = std::make_unique<machine::Machine>(machine::MachineConfig{});
  platform::Boot(*pc, platform::DosSettings{VORL_DATA_DIR, {}});
  SetScreenMode(0x13);
  int64_t openAllocations = gAllocations;
  CloseFile(OpenFile("kr-z12.gif"));
  openAllocations = gAllocations - openAllocations;
  int64_t allocations = 0;
  for (auto _ : state) {
    int64_t before = gAllocations;
    gif::DrawGif();
    allocations += gAllocations - before;
    CloseFile(gif::pictureFile);
  }
  auto screen = ScreenMemory();
  auto expected = gif_testing::ExpectedScreen(gif_testing::DecodeWithGiflib(PictureBytes()));
  if (!std::equal(screen.begin(), screen.end(), expected.begin()))
    state.SkipWithError("our screen differs from giflib's reading");
  auto iterations = static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(allocations) / iterations;
  state.counters["allocs_open"] = static_cast<double>(openAllocations);
}
BENCHMARK(OurDecode)->Unit(benchmark::kMicrosecond);

void GiflibSlurp(benchmark::State& state) {
  std::string bytes = PictureBytes();
  for (auto _ : state) {
    gif_testing::GiflibReader reader(bytes);
    DGifSlurp(reader.File());
    benchmark::DoNotOptimize(reader.File()->SavedImages[0].RasterBits);
  }
}
BENCHMARK(GiflibSlurp)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every allocation through operator new counts. GCC takes the free in these for a
// mismatch with the library's operator new, which they replace.
void* operator new(size_t size) {
  ++gAllocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

BENCHMARK_MAIN();
