#pragma once

#include <cstdint>

#include "platform/machine/port_bus.h"

namespace machine {

// The master Intel 8259 at ports 20h-21h, as a program without interrupt handlers
// of its own meets it: a request that is not masked is taken by the processor at
// once unless one of equal or higher priority is in service, and stays in service
// until an end-of-interrupt command, since the handler in the vector sends none.
class InterruptController {
 public:
  explicit InterruptController(PortBus& bus);

  // A rising edge on request line `irq` (0-7).
  void Request(int irq);

  uint8_t Requested() const { return requested_; }
  uint8_t InService() const { return inService_; }

 private:
  void Deliver();
  uint8_t In(uint16_t port) const;
  void Out(uint16_t port, uint8_t value);

  uint8_t requested_ = 0;
  uint8_t inService_ = 0;
  uint8_t mask_ = 0;
  bool readInService_ = false;
  PortBus::Claim ports_;
};

}  // namespace machine
