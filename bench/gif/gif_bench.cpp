// Our decode, from the open to the last pixel (without the hold), side by side
// with giflib's DGifSlurp of the same bytes: on ours, random noise, one flat
// colour and ours stored interlaced, and on noise from 64 to 32767 columns. Ours also counts its allocations,
// against those of the open alone.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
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

// Under callgrind started with collection off (count-instructions), only what
// `work` does is counted: none of the pictures' making, nor giflib's reading
// that our screens are checked against.
template <typename Work>
void Counted(Work work) {
  CALLGRIND_TOGGLE_COLLECT;
  work();
  CALLGRIND_TOGGLE_COLLECT;
}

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

// A picture made at its first run, so that a run of one benchmark makes only its own.
class TestPicture {
 public:
  TestPicture(std::string name, std::function<std::string()> make)
      : name_(std::move(name)), make_(std::move(make)) {}
  const std::string& Name() const { return name_; }
  const std::string& Bytes() {
    if (bytes_.empty()) bytes_ = make_();
    return bytes_;
  }

 private:
  std::string name_;
  std::function<std::string()> make_;
  std::string bytes_;
};

gifenc::Picture Noise(gifenc::Picture picture, uint16_t width, uint16_t height) {
  picture.width = width, picture.height = height;
  picture.pixels.resize(size_t{width} * height);
  std::mt19937 random(15);
  for (uint8_t& pixel : picture.pixels) pixel = static_cast<uint8_t>(random());
  return picture;
}

// Ours and three alike at 320x200, then noise from 64 columns to the widest a
// descriptor holds, 200 rows each, in rows and interlaced.
std::list<TestPicture> Pictures() {
  auto like = [] { return Like(gif_testing::DecodeWithGiflib(PictureBytes())); };
  std::list<TestPicture> pictures;
  pictures.emplace_back("picture", PictureBytes);
  pictures.emplace_back("noise", [like] { return gifenc::EncodeGif(Noise(like(), 320, 200)); });
  pictures.emplace_back("flat", [like] {
    gifenc::Picture flat = like();
    std::fill(flat.pixels.begin(), flat.pixels.end(), uint8_t{17});
    return gifenc::EncodeGif(flat);
  });
  pictures.emplace_back("interlaced", [like] {
    gifenc::Picture interlaced = like();
    interlaced.interlaced = true;
    return gifenc::EncodeGif(interlaced);
  });
  for (bool interlaced : {false, true})
    for (int width : {64, 320, 1024, 8192, 32767}) {
      std::string name = "noise-" + std::to_string(width) + "x200" + (interlaced ? "-interlaced" : "");
      pictures.emplace_back(name, [like, width, interlaced] {
        gifenc::Picture noise = Noise(like(), static_cast<uint16_t>(width), 200);
        noise.interlaced = interlaced;
        return gifenc::EncodeGif(noise);
      });
    }
  return pictures;
}

// Each picture as "kr-z12.gif" in a folder of its own, for as long as the run lasts.
class PictureFolders {
 public:
  PictureFolders()
      : root_(std::filesystem::temp_directory_path() / ("gif-bench-" + std::to_string(getpid()))) {}
  ~PictureFolders() { std::filesystem::remove_all(root_); }
  std::filesystem::path Holding(TestPicture& picture) const {
    std::filesystem::path folder = root_ / picture.Name();
    if (std::filesystem::create_directories(folder))
      std::ofstream(folder / "kr-z12.gif", std::ios::binary) << picture.Bytes();
    return folder;
  }

 private:
  std::filesystem::path root_;
};

void OurDecode(benchmark::State& state, const PictureFolders& folders, TestPicture& picture) {
  std::filesystem::path folder = folders.Holding(picture);
  auto pc = std::make_unique<machine::Machine>(machine::MachineConfig{});
  platform::Boot(*pc, platform::DosSettings{folder, {}});
  SetScreenMode(0x13);
  int64_t openAllocations = gAllocations;
  CloseFile(OpenFile("kr-z12.gif"));
  openAllocations = gAllocations - openAllocations;
  int64_t allocations = 0;
  for (auto _ : state) {
    int64_t before = gAllocations;
    Counted(gif::DrawGif);
    allocations += gAllocations - before;
    CloseFile(gif::pictureFile);
  }
  auto screen = ScreenMemory();
  auto expected = gif_testing::ExpectedScreen(gif_testing::DecodeWithGiflib(picture.Bytes()));
  if (!std::equal(screen.begin(), screen.end(), expected.begin()))
    state.SkipWithError("our screen differs from giflib's reading");
  auto iterations = static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(allocations) / iterations;
  state.counters["allocs_open"] = static_cast<double>(openAllocations);
}

void GiflibSlurp(benchmark::State& state, TestPicture& picture) {
  const std::string& bytes = picture.Bytes();
  for (auto _ : state) {
    gif_testing::GiflibReader reader(bytes);
    Counted([&reader] { DGifSlurp(reader.File()); });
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
  std::list<TestPicture> pictures = Pictures();
  for (TestPicture& picture : pictures) {
    benchmark::RegisterBenchmark(("OurDecode/" + picture.Name()).c_str(), OurDecode, std::cref(folders),
                                 std::ref(picture))
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("GiflibSlurp/" + picture.Name()).c_str(), GiflibSlurp, std::ref(picture))
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
