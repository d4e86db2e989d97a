#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "platform/machine/dac.h"
#include "platform/machine/memory.h"

namespace machine {

enum class VideoMode : uint8_t { Text80x25 = 0x03, Graphics640x480x16 = 0x12, Graphics320x200x256 = 0x13 };

struct ModeGeometry {
  int columns, rows;          // character grid
  int cellWidth, cellHeight;  // pixels of one character cell
  int width, height;          // displayed pixels
  double refreshHz;
};

ModeGeometry GeometryOf(VideoMode mode);

// The VGA adapter: the mode in force, its memory and the DAC. Text cells live at
// B800:0000 and 256-colour pixels at A000:0000 of conventional memory; the
// 16-colour mode keeps its pixels (one colour number each) in the adapter.
class Video {
 public:
  static constexpr uint16_t kTextSegment = 0xB800;
  static constexpr uint16_t kGraphicsSegment = 0xA000;
  static constexpr uint32_t kPixels320x200 = 320 * 200;
  static constexpr uint32_t kPixels640x480 = 640 * 480;

  // Starts in the text mode, blank, as DOS leaves the screen.
  Video(Memory& memory, PortBus& bus) : memory_(memory), dac_(bus) { SetMode(VideoMode::Text80x25); }

  VideoMode Mode() const { return mode_; }
  const ModeGeometry& Geometry() const { return geometry_; }
  Dac& Palette() { return dac_; }
  const Dac& Palette() const { return dac_; }

  // A BIOS mode set: clears the mode's memory and loads its default colours.
  void SetMode(VideoMode mode);

  std::span<uint8_t> TextCells() { return memory_.Range(Memory::Physical(kTextSegment, 0), 80 * 50 * 2); }
  std::span<const uint8_t> TextCells() const {
    return std::as_const(memory_).Range(Memory::Physical(kTextSegment, 0), 80 * 50 * 2);
  }
  std::span<uint8_t, kPixels320x200> Pixels256() {
    return memory_.Range(Memory::Physical(kGraphicsSegment, 0), kPixels320x200).first<kPixels320x200>();
  }
  std::span<const uint8_t, kPixels320x200> Pixels256() const {
    return std::as_const(memory_)
        .Range(Memory::Physical(kGraphicsSegment, 0), kPixels320x200)
        .first<kPixels320x200>();
  }
  // For drawing at once: the pixels count as drawn on from here to the next clear.
  std::span<uint8_t> Pixels16() {
    planarClear_ = false;
    return {planar_.get(), kPixels640x480};
  }
  std::span<const uint8_t> Pixels16() const { return {planar_.get(), kPixels640x480}; }

  // All of the mode's pixels to colour 0. The 16-colour pixels are left alone when
  // nothing has drawn on them since they were last cleared: pages the system gave
  // zeroed stay untouched until something is drawn there.
  void ClearPixels();

 private:
  Memory& memory_;
  Dac dac_;
  VideoMode mode_ = VideoMode::Text80x25;
  ModeGeometry geometry_ = GeometryOf(VideoMode::Text80x25);
  ZeroedBytes planar_ = AllocateZeroed(kPixels640x480);
  bool planarClear_ = true;
};

}  // namespace machine
