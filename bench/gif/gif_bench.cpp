// Our decode, from the open to the last pixel (without the hold), side by side
// with giflib's DGifSlurp of the same bytes, on four pictures: ours, random noise,
// one flat colour, and ours stored interlaced. Ours also counts its allocations,
// against those of the open alone.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>

#include "gif/byte_reader.h"
#include "gif/gif_reader.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tests/gif/giflib_decode.h"
#include "tests/support/capture.h"
#include "tools/gifenc/gif_encoder.h"

namespace {

std::atomic<int64_t> gAllocations = 0;

std::string PictureBytes() {
  return testing_support::ReadWholeFile(std::string(VORL_DATA_DIR) + "/kr-z12.gif");
}

// Our picture's pixels and colours in a picture of our encoder's.
gifenc::Picture Like(const gif_testing::GiflibPicture& ours) {
  gifenc::Picture picture;
  picture.width = static_cast<uint16_t>(ours.width);
  picture.height = static_cast<uint16_t>(ours.height);
  picture.pixels = ours.pixels;
  for (size_t i = 0; i + 2 < ours.colours.size(); i += 3)
    picture.colours.push_back({ours.colours[i], ours.colours[i + 1], ours.colours[i + 2]});
  return picture;
}

struct TestPicture {
  const char* name;
  std::string bytes;
};

std::vector<TestPicture> Pictures() {
  std::string ours = PictureBytes();
  gifenc::Picture like = Like(gif_testing::DecodeWithGiflib(ours));
  gifenc::Picture noise = like, flat = like, interlaced = like;
  std::mt19937 random(15);
  for (uint8_t& pixel : noise.pixels) pixel = static_cast<uint8_t>(random());
  std::fill(flat.pixels.begin(), flat.pixels.end(), uint8_t{17});
  interlaced.interlaced = true;
  return {{"picture", ours},
          {"noise", gifenc::EncodeGif(noise)},
          {"flat", gifenc::EncodeGif(flat)},
          {"interlaced", gifenc::EncodeGif(interlaced)}};
}

// Each picture as "kr-z12.gif" in a folder of its own, for as long as the run lasts.
class PictureFolders {
 public:
  PictureFolders()
      : root_(std::filesystem::temp_directory_path() / ("gif-bench-" + std::to_string(getpid()))) {}
  ~PictureFolders() { std::filesystem::remove_all(root_); }
  std::filesystem::path Holding(const TestPicture& picture) const {
    std::filesystem::path folder = root_ / picture.name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "kr-z12.gif", std::ios::binary) << picture.bytes;
    return folder;
  }

 private:
  std::filesystem::path root_;
};

void OurDecode(benchmark::State& state, const std::filesystem::path& folder, const std::string& bytes) {
  auto pc = std::make_unique<machine::Machine>(machine::MachineConfig{});
  platform::Boot(*pc, platform::DosSettings{folder, {}});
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
  auto expected = gif_testing::ExpectedScreen(gif_testing::DecodeWithGiflib(bytes));
  if (!std::equal(screen.begin(), screen.end(), expected.begin()))
    state.SkipWithError("our screen differs from giflib's reading");
  auto iterations = static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(allocations) / iterations;
  state.counters["allocs_open"] = static_cast<double>(openAllocations);
}

void GiflibSlurp(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    gif_testing::GiflibReader reader(bytes);
    DGifSlurp(reader.File());
    benchmark::DoNotOptimize(reader.File()->SavedImages[0].RasterBits);
  }
}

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

int main(int argc, char** argv) {
  PictureFolders folders;
  std::vector<TestPicture> pictures = Pictures();
  for (const TestPicture& picture : pictures) {
    std::string name = picture.name;
    benchmark::RegisterBenchmark(("OurDecode/" + name).c_str(), OurDecode, folders.Holding(picture),
                                 picture.bytes)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("GiflibSlurp/" + name).c_str(), GiflibSlurp, picture.bytes)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
