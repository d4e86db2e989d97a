#include "platform/machine/port_bus.h"

#include <utility>

namespace machine {

PortBus::Claim::Claim(PortBus& bus, uint16_t first, uint16_t count, InHandler in, OutHandler out)
    : bus_(&bus), first_(first), count_(count) {
  for (uint32_t port = first; port < uint32_t{first} + count; ++port) bus.owners_[port] = {in, out};
}

PortBus::Claim::Claim(Claim&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), first_(other.first_), count_(other.count_) {}

PortBus::Claim& PortBus::Claim::operator=(Claim&& other) noexcept {
  if (this != &other) {
    Release();
    bus_ = std::exchange(other.bus_, nullptr);
    first_ = other.first_;
    count_ = other.count_;
  }
  return *this;
}

PortBus::Claim::~Claim() { Release(); }

void PortBus::Claim::Release() {
  if (bus_ == nullptr) return;
  for (uint32_t port = first_; port < uint32_t{first_} + count_; ++port) bus_->owners_[port] = {};
  bus_ = nullptr;
}

uint8_t PortBus::In(uint16_t port) {
  const Owner& owner = owners_[port];
  uint8_t value = owner.in ? owner.in(port) : 0xFF;
  if (tracer_) tracer_(clock_.Now(), false, port, value);
  return value;
}

void PortBus::Out(uint16_t port, uint8_t value) {
  if (tracer_) tracer_(clock_.Now(), true, port, value);
  const Owner& owner = owners_[port];
  if (owner.out) owner.out(port, value);
}

}  // namespace machine
