/*
 * Tracks interrupt lines as bits in three sets: requested, in service and masked. Deliver moves a
 * request into service when nothing of equal or higher priority is there. New requests and port
 * writes both end in Deliver, since an unmasking or an end of interrupt can let a waiting line
 * through.
 */
#include "platform/machine/interrupt_controller.h"

namespace machine {
namespace {

constexpr uint16_t kCommandPort = 0x20;
constexpr uint8_t kCommandKindBits = 0x18;
constexpr uint8_t kOperationCommand2 = 0x00;
constexpr uint8_t kOperationCommand3 = 0x08;
constexpr uint8_t kNonSpecificEoi = 0x20;
constexpr uint8_t kReadRegisterSelect = 0x02;
constexpr uint8_t kReadInService = 0x01;

// Line 0 has the highest priority.
uint8_t HighestPriority(uint8_t lines) { return static_cast<uint8_t>(lines & -lines); }

}  // namespace

InterruptController::InterruptController(PortBus& bus)
    : ports_(
          bus, kCommandPort, 2, [this](uint16_t port) { return In(port); },
          [this](uint16_t port, uint8_t value) { Out(port, value); }) {}

void InterruptController::Request(int irq) {
  requested_ |= static_cast<uint8_t>(1 << irq);
  Deliver();
}

void InterruptController::Deliver() {
  uint8_t next = HighestPriority(requested_ & ~mask_);
  if (next == 0) return;
  uint8_t blocking = HighestPriority(inService_);
  if (blocking != 0 && blocking <= next) return;
  inService_ |= next;
  requested_ = static_cast<uint8_t>(requested_ & ~next);
}

uint8_t InterruptController::In(uint16_t port) const {
  if (port != kCommandPort) return mask_;
  return readInService_ ? inService_ : requested_;
}

void InterruptController::Out(uint16_t port, uint8_t value) {
  if (port != kCommandPort) {
    mask_ = value;
  } else if ((value & kCommandKindBits) == kOperationCommand3) {
    if (value & kReadRegisterSelect) readInService_ = value & kReadInService;
  } else if ((value & kCommandKindBits) == kOperationCommand2 && (value & 0xE0) == kNonSpecificEoi) {
    // Ends only the highest-priority line in service: 21h becomes 20h.
    inService_ = static_cast<uint8_t>(inService_ & ~HighestPriority(inService_));
  }
  Deliver();
}

}  // namespace machine
