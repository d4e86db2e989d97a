// What the monitor shows, rendered whole or only in the rows that changed.
#include "platform/machine/display.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"

namespace {

using machine::VideoMode;

void Noise(std::span<uint8_t> bytes, uint32_t& seed) {
  for (auto& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
}

std::span<uint8_t> ShownMemory(machine::Video& video) {
  switch (video.Mode()) {
    case VideoMode::Graphics320x200x256: return video.Pixels256();
    case VideoMode::Graphics640x480x16: return video.Pixels16();
    default: return video.TextCells().first(80 * 25 * 2);
  }
}

// A band changed in the memory: rendering its rows over the last frame gives
// the frame that a whole render gives.
TEST(Display, RenderingTheChangedRowsGivesTheWholeRender) {
  struct Case {
    VideoMode mode;
    int first, end;  // pixel rows of the band; its memory bytes are those rows' share
  };
  const Case cases[] = {{VideoMode::Text80x25, 48, 80},
                        {VideoMode::Text80x25, 0, 400},
                        {VideoMode::Graphics320x200x256, 57, 61},
                        {VideoMode::Graphics640x480x16, 470, 480}};
  for (const auto& c : cases) {
    machine::Machine pc{machine::MachineConfig{}};
    pc.video.SetMode(c.mode);
    uint32_t seed = 7;
    auto memory = ShownMemory(pc.video);
    Noise(memory, seed);
    machine::Frame kept, whole;
    machine::RenderFrame(pc.video, kept);
    int height = pc.video.Geometry().height;
    size_t perRow = memory.size() / static_cast<size_t>(height);
    Noise(memory.subspan(c.first * perRow, (c.end - c.first) * perRow), seed);
    machine::RenderRows(pc.video, kept, c.first, c.end);
    machine::RenderFrame(pc.video, whole);
    EXPECT_EQ(kept.width, whole.width);
    EXPECT_TRUE(kept.rgb == whole.rgb) << "mode " << static_cast<int>(c.mode) << ", rows " << c.first;
  }
}

}  // namespace
