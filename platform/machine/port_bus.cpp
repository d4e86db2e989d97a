#include "platform/machine/port_bus.h"

#include <algorithm>
#include <utility>

namespace machine {

PortBus::Claim::Claim(PortBus& bus, uint16_t first, uint16_t count, InHandler in, OutHandler out)
    : bus_(&bus), first_(first), count_(count) {
  auto owner = std::find_if(bus.owners_.begin() + 1, bus.owners_.end(),
                            [](const Owner& o) { return !o.in && !o.out; });
  if (owner == bus.owners_.end()) owner = bus.owners_.insert(owner, Owner{});
  *owner = {std::move(in), std::move(out)};
  auto index = static_cast<uint8_t>(owner - bus.owners_.begin());
  for (uint32_t port = first; port < uint32_t{first} + count; ++port) bus.ownerOf_[port] = index;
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
  uint8_t index = bus_->ownerOf_[first_];
  bus_->owners_[index] = {};
  for (uint32_t port = first_; port < uint32_t{first_} + count_; ++port) bus_->ownerOf_[port] = kNoOwner;
  bus_ = nullptr;
}

uint8_t PortBus::In(uint16_t port) {
  const Owner& owner = owners_[ownerOf_[port]];
  uint8_t value = owner.in ? owner.in(port) : 0xFF;
  if (tracer_) tracer_(clock_.Now(), false, port, value);
  return value;
}

void PortBus::Out(uint16_t port, uint8_t value) {
  if (tracer_) tracer_(clock_.Now(), true, port, value);
  const Owner& owner = owners_[ownerOf_[port]];
  if (owner.out) owner.out(port, value);
}

}  // namespace machine
