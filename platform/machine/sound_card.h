#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/machine/audio_sink.h"
#include "platform/machine/clock.h"
#include "platform/machine/dma_controller.h"
#include "platform/machine/interrupt_controller.h"
#include "platform/machine/port_bus.h"

namespace machine {

struct SoundCardSettings {
  uint16_t basePort = 0x220;
  int irq = 7;
  int dmaChannel = 1;
};

// A period sound card at base + 4 to base + 0Eh: its mixer (index at 4, data at 5)
// and its DSP (reset at 6, read data at 0Ah, write status and commands at 0Ch,
// read status and interrupt acknowledge at 0Eh). The DSP plays 8-bit blocks by
// single-cycle DMA, one byte every 256 - time constant microseconds, the first one
// period after it has taken the command. It takes them from the controller as
// their moments come: on catch-up whenever the card or the DMA controller is
// touched, and at an event when the block's last byte is due.
class SoundCard {
 public:
  static constexpr Nanos kResetAnswerDelay{20'000};
  static constexpr Nanos kWriteBusyTime{8'000};

  SoundCard(const SoundCardSettings& settings, Clock& clock, PortBus& bus, DmaController& dma,
            InterruptController& pic);
  ~SoundCard();
  SoundCard(const SoundCard&) = delete;
  SoundCard& operator=(const SoundCard&) = delete;

  const SoundCardSettings& Settings() const { return settings_; }
  void AddSink(AudioSink& sink);
  void RemoveSink(AudioSink& sink);

 private:
  struct Block {
    Nanos nextByteAt;
    Nanos bytePeriod;
    uint32_t remaining;
    bool stalled = false;
    Nanos endEventAt{};
  };

  uint8_t In(uint16_t offset);
  void Out(uint16_t offset, uint8_t value);
  void Reset(uint8_t value);
  void Command(uint8_t value);
  void WriteMixer(uint8_t value);

  void StartBlock(uint32_t length);
  void CatchUp();
  void ScheduleBlockEnd();
  void EndBlock();
  void Emit(std::span<const uint16_t> units, Nanos firstAt);
  void FlushSamples();
  AudioFormat FormatOf(Nanos bytePeriod) const;

  SoundCardSettings settings_;
  Clock& clock_;
  DmaController& dma_;
  InterruptController& pic_;

  bool inReset_ = false;
  uint8_t readData_ = 0xFF;
  Nanos readReadyAt_ = Nanos::max();  // when the waiting byte can be read; max: none waits
  Nanos busyUntil_{0};
  std::array<uint8_t, 3> command_{};  // the command byte and its operands so far
  size_t commandBytes_ = 0;
  uint8_t timeConstant_ = 0xA5;
  uint32_t highSpeedLength_ = 0x800;
  bool speakerOn_ = false;
  bool interruptRaised_ = false;

  std::array<uint8_t, 256> mixer_{};
  uint8_t mixerIndex_ = 0;

  std::optional<Block> block_;
  std::vector<AudioSink*> sinks_;
  std::optional<AudioFormat> announced_;
  std::vector<uint16_t> units_;   // the run of transfers of the current catch-up
  std::vector<uint8_t> samples_;  // made by the current catch-up, not yet told
  Nanos samplesAt_{0};

  PortBus::Claim ports_;
};

}  // namespace machine
