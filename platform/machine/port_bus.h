#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine/clock.h"

namespace machine {

// The x86 I/O port space. Devices claim ports; an unclaimed port reads FFh and
// ignores writes, as on a PC.
class PortBus {
 public:
  using InHandler = std::function<uint8_t(uint16_t port)>;
  using OutHandler = std::function<void(uint16_t port, uint8_t value)>;
  using Tracer = std::function<void(Nanos when, bool isOut, uint16_t port, uint8_t value)>;

  // Claims ports [first, first + count) for as long as the handle lives. A port
  // that another claim holds, or one past FFFFh, is refused with
  // std::invalid_argument: two devices on one port would each take the other's
  // accesses.
  class Claim {
   public:
    Claim() = default;
    Claim(PortBus& bus, uint16_t first, uint16_t count, InHandler in, OutHandler out);
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim();

   private:
    void Release();
    PortBus* bus_ = nullptr;
    uint8_t owner_ = 0;
    uint16_t first_ = 0;
    uint16_t count_ = 0;
  };

  explicit PortBus(Clock& clock) : clock_(clock) {}

  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  void SetTracer(Tracer tracer) { tracer_ = std::move(tracer); }

 private:
  struct Owner {
    InHandler in;
    OutHandler out;
  };
  // A PC has few devices: each port holds the index of its owner, 0 for none.
  static constexpr size_t kNoOwner = 0;
  Clock& clock_;
  std::vector<Owner> owners_ = std::vector<Owner>(1);
  std::vector<uint8_t> ownerOf_ = std::vector<uint8_t>(65536, kNoOwner);
  Tracer tracer_;
};

}  // namespace machine
