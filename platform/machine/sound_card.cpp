/*
 * Plays sample blocks lazily: each port access, and the DMA controller's hook, runs CatchUp, which
 * fetches the bytes due by now and hands their samples to the sinks. Command gathers bytes until a
 * command has its operands; a play command opens block_, which CatchUp drains and EndBlock closes
 * with an interrupt request. A clock event set for the last byte lets a block end even when
 * nothing touches the card.
 */
#include "platform/machine/sound_card.h"

#include <algorithm>

namespace machine {
namespace {

constexpr uint16_t kFirstOffset = 0x04;
constexpr uint16_t kMixerIndex = 0x04;
constexpr uint16_t kMixerData = 0x05;
constexpr uint16_t kReset = 0x06;
constexpr uint16_t kReadData = 0x0A;
constexpr uint16_t kWriteStatus = 0x0C;
constexpr uint16_t kReadStatus = 0x0E;

constexpr uint8_t kResetAnswer = 0xAA;
constexpr uint8_t kFlag = 0x80;
constexpr uint8_t kIdleStatusBits = 0x7F;

constexpr uint8_t kSetTimeConstant = 0x40;
constexpr uint8_t kSingleCycleOutput = 0x14;
constexpr uint8_t kSetHighSpeedLength = 0x48;
constexpr uint8_t kHighSpeedOutput = 0x91;
constexpr uint8_t kSpeakerOn = 0xD1;
constexpr uint8_t kSpeakerOff = 0xD3;

constexpr uint8_t kMixerResetRegister = 0x00;
constexpr uint8_t kMasterVolume = 0x22;
constexpr uint8_t kOutputControl = 0x0E;
constexpr uint8_t kStereoBit = 0x02;
constexpr uint8_t kFilterBypassBit = 0x20;
constexpr uint8_t kDefaultVolume = 0x99;

constexpr uint8_t kSilence = 0x80;

// A command not listed counts as having no operands, so Command finishes it at once and ignores
// it.
size_t OperandsOf(uint8_t command) {
  switch (command) {
    case kSetTimeConstant: return 1;
    case kSingleCycleOutput:
    case kSetHighSpeedLength: return 2;
    default: return 0;
  }
}

}  // namespace

SoundCard::SoundCard(const SoundCardSettings& settings, Clock& clock, PortBus& bus, DmaController& dma,
                     InterruptController& pic)
    : settings_(settings),
      clock_(clock),
      dma_(dma),
      pic_(pic),
      ports_(
          bus, static_cast<uint16_t>(settings.basePort + kFirstOffset), kReadStatus - kFirstOffset + 1,
          [this](uint16_t port) { return In(static_cast<uint16_t>(port - settings_.basePort)); },
          [this](uint16_t port, uint8_t value) {
            Out(static_cast<uint16_t>(port - settings_.basePort), value);
          }) {
  mixer_[kMasterVolume] = kDefaultVolume;
  dma_.SetCatchUp([this] { CatchUp(); });
}

// The hook holds this card's address, so it has to go before the card does.
SoundCard::~SoundCard() { dma_.SetCatchUp(nullptr); }

// A late sink is told the current format here, because FlushSamples announces only changes.
void SoundCard::AddSink(AudioSink& sink) {
  sinks_.push_back(&sink);
  if (announced_) sink.Format(*announced_);
}

void SoundCard::RemoveSink(AudioSink& sink) { std::erase(sinks_, &sink); }

uint8_t SoundCard::In(uint16_t offset) {
  CatchUp();
  Nanos now = clock_.Now();
  switch (offset) {
    case kMixerIndex: return mixerIndex_;
    case kMixerData: return mixer_[mixerIndex_];
    case kReadData:
      // Reading takes the byte: the status shows nothing waiting afterwards, though readData_
      // keeps its value for further reads.
      if (now >= readReadyAt_) readReadyAt_ = Nanos::max();
      return readData_;
    case kWriteStatus: {
      bool busy = now < busyUntil_;
      uint8_t status = busy ? kFlag | kIdleStatusBits : kIdleStatusBits;
      // The last argument is when this answer changes through time alone: the end of the busy
      // spell, or max when idle.
      clock_.NotePoll(&busyUntil_, status, busy ? busyUntil_ : Nanos::max());
      return status;
    }
    case kReadStatus: {
      interruptRaised_ = false;  // the read acknowledges the DSP's interrupt
      bool waiting = now >= readReadyAt_;
      uint8_t status = waiting ? kFlag | kIdleStatusBits : kIdleStatusBits;
      clock_.NotePoll(&readReadyAt_, status, waiting ? Nanos::max() : readReadyAt_);
      return status;
    }
    default: return 0xFF;
  }
}

void SoundCard::Out(uint16_t offset, uint8_t value) {
  // Bytes due before this write are played under the old speaker and mixer settings, so they go
  // first.
  CatchUp();
  switch (offset) {
    case kMixerIndex: mixerIndex_ = value; break;
    case kMixerData: WriteMixer(value); break;
    case kReset: Reset(value); break;
    case kWriteStatus:
      // Set before the command runs, because StartBlock counts the first byte from it.
      busyUntil_ = clock_.Now() + kWriteBusyTime;
      Command(value);
      break;
    default: break;
  }
}

// Takes two writes: bit 0 set drops the block without an interrupt, then bit 0 clear makes the
// answer AAh readable after kResetAnswerDelay. The time constant, high-speed length and mixer keep
// their values.
void SoundCard::Reset(uint8_t value) {
  if (value & 1) {
    inReset_ = true;
    block_.reset();
    speakerOn_ = false;
    interruptRaised_ = false;
    commandBytes_ = 0;
    readReadyAt_ = Nanos::max();
  } else if (inReset_) {
    inReset_ = false;
    readData_ = kResetAnswer;
    readReadyAt_ = clock_.Now() + kResetAnswerDelay;
  }
}

void SoundCard::Command(uint8_t value) {
  command_[commandBytes_++] = value;
  // The count includes the command byte itself. For 14h, FFh, 03h it reaches 3, above the 2
  // operands, and the length becomes 03FFh + 1 = 1024.
  if (commandBytes_ <= OperandsOf(command_[0])) return;
  commandBytes_ = 0;
  uint32_t length = (command_[1] | command_[2] << 8) + 1u;
  switch (command_[0]) {
    case kSetTimeConstant: timeConstant_ = command_[1]; break;
    case kSingleCycleOutput: StartBlock(length); break;
    case kSetHighSpeedLength: highSpeedLength_ = length; break;
    case kHighSpeedOutput: StartBlock(highSpeedLength_); break;
    case kSpeakerOn: speakerOn_ = true; break;
    case kSpeakerOff: speakerOn_ = false; break;
    default: break;
  }
}

void SoundCard::WriteMixer(uint8_t value) {
  if (mixerIndex_ == kMixerResetRegister) {
    mixer_.fill(0);
    mixer_[kMasterVolume] = kDefaultVolume;
  } else {
    mixer_[mixerIndex_] = value;
  }
}

// Once the DSP has taken the command it fetches each byte as its sample period
// comes round: even a block of one byte ends a period after that, so a status
// read made right after the command cannot see, and clear, its terminal count.
void SoundCard::StartBlock(uint32_t length) {
  // A time constant of A5h (165) gives 91 microseconds. The byte's range keeps the period at 1 to
  // 256, so CatchUp never divides by zero.
  Nanos bytePeriod = std::chrono::microseconds(256 - timeConstant_);
  block_ = Block{busyUntil_ + bytePeriod, bytePeriod, length};
  ScheduleBlockEnd();
}

void SoundCard::ScheduleBlockEnd() {
  Block& block = *block_;
  // Needs at least one byte remaining, since the count is unsigned; a length is one more than its
  // operands say.
  block.endEventAt = block.nextByteAt + block.bytePeriod * (block.remaining - 1);
  clock_.Schedule(block.endEventAt, [this] { CatchUp(); });
}

// Takes every byte whose moment has come, in one run from the controller. When it
// refuses one, the DSP waits for it and goes on from the next moment it is touched.
void SoundCard::CatchUp() {
  if (!block_) return;
  Block& block = *block_;
  Nanos now = clock_.Now();
  if (block.stalled) {
    // The refused byte is due again now, so the time spent waiting does not build up a backlog.
    block.nextByteAt = std::max(block.nextByteAt, now);
    block.stalled = false;
  }
  if (block.remaining > 0 && block.nextByteAt <= now) {
    // With a period of 91 microseconds and the next byte 200 overdue, 200 / 91 + 1 = 3 bytes are
    // due.
    auto due = std::min<int64_t>(block.remaining, (now - block.nextByteAt) / block.bytePeriod + 1);
    units_.resize(static_cast<size_t>(due));
    size_t taken = dma_.TransferRun(settings_.dmaChannel, units_);
    units_.resize(taken);
    Emit(units_, block.nextByteAt);
    block.nextByteAt += block.bytePeriod * static_cast<int64_t>(taken);
    block.remaining -= static_cast<uint32_t>(taken);
    block.stalled = taken < static_cast<size_t>(due);
  }
  // Must come before EndBlock, which drops the block whose period gives the format.
  FlushSamples();
  if (block.remaining == 0) {
    EndBlock();
  } else if (!block.stalled &&
             block.nextByteAt + block.bytePeriod * (block.remaining - 1) != block.endEventAt) {
    // A stall has moved the last byte past the event already set. An outdated event does no harm:
    // it only catches up early.
    ScheduleBlockEnd();
  }
}

void SoundCard::EndBlock() {
  block_.reset();
  // Asks once until a status read or a reset clears the flag.
  if (!interruptRaised_) pic_.Request(settings_.irq);
  interruptRaised_ = true;
}

// An 8-bit card on a 16-bit channel sees the low byte of each word.
void SoundCard::Emit(std::span<const uint16_t> units, Nanos firstAt) {
  if (units.empty()) return;
  if (samples_.empty()) samplesAt_ = firstAt;
  size_t at = samples_.size();
  // With the speaker off the bytes still become samples, of silence, so the sinks' timing holds.
  samples_.resize(at + units.size(), kSilence);
  if (speakerOn_)
    std::transform(units.begin(), units.end(), samples_.begin() + static_cast<ptrdiff_t>(at),
                   [](uint16_t unit) { return static_cast<uint8_t>(unit & 0xFF); });
}

void SoundCard::FlushSamples() {
  if (samples_.empty()) return;
  AudioFormat format = FormatOf(block_->bytePeriod);
  if (announced_ != format) {
    announced_ = format;
    for (AudioSink* sink : sinks_) sink->Format(format);
  }
  for (AudioSink* sink : sinks_) sink->Samples(samples_, samplesAt_);
  samples_.clear();
}

AudioFormat SoundCard::FormatOf(Nanos bytePeriod) const {
  // Stereo bytes alternate between channels, halving the rate: 91 microseconds a byte is about
  // 10989 Hz mono, 5495 Hz stereo.
  int channels = mixer_[kOutputControl] & kStereoBit ? 2 : 1;
  return {1e9 / static_cast<double>(bytePeriod.count()) / channels, channels,
          (mixer_[kOutputControl] & kFilterBypassBit) != 0};
}

}  // namespace machine
