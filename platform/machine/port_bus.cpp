/*
 * Routes port accesses to device handlers through a table with one owner index per port. A Claim
 * fills an owner slot and marks its ports, and releasing it undoes both. Slot 0 has no handlers
 * and stands for unclaimed ports, so lookups need no special case.
 */
#include "platform/machine/port_bus.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace machine {

namespace {

std::invalid_argument Refusal(uint32_t port, const char* why) {
  char text[48];
  std::snprintf(text, sizeof text, "port %04X %s", port, why);
  return std::invalid_argument(text);
}

}  // namespace

PortBus::Claim::Claim(PortBus& bus, uint16_t first, uint16_t count, InHandler in, OutHandler out)
    : first_(first), count_(count) {
  // Summed in 32 bits so that the end cannot wrap: FFFFh + 2 is 10001h and is refused.
  uint32_t end = uint32_t{first} + count;
  if (end > bus.ownerOf_.size()) throw Refusal(end - 1, "is past the port space");
  for (uint32_t port = first; port < end; ++port)
    if (bus.ownerOf_[port] != kNoOwner) throw Refusal(port, "is already claimed");
  // All checks come before this point, so a refused claim leaves the bus unchanged.
  bus_ = &bus;
  // Released slots are reused, which keeps the indices small enough for a byte.
  auto owner = std::find_if(bus.owners_.begin() + 1, bus.owners_.end(),
                            [](const Owner& o) { return !o.in && !o.out; });
  if (owner == bus.owners_.end()) owner = bus.owners_.insert(owner, Owner{});
  *owner = {std::move(in), std::move(out)};
  owner_ = static_cast<uint8_t>(owner - bus.owners_.begin());
  for (uint32_t port = first; port < end; ++port) bus.ownerOf_[port] = owner_;
}

PortBus::Claim::Claim(Claim&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)),
      owner_(other.owner_),
      first_(other.first_),
      count_(other.count_) {}

PortBus::Claim& PortBus::Claim::operator=(Claim&& other) noexcept {
  if (this != &other) {
    Release();
    bus_ = std::exchange(other.bus_, nullptr);
    owner_ = other.owner_;
    first_ = other.first_;
    count_ = other.count_;
  }
  return *this;
}

PortBus::Claim::~Claim() { Release(); }

void PortBus::Claim::Release() {
  if (bus_ == nullptr) return;
  bus_->owners_[owner_] = {};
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
  // Traced before the handler runs, so accesses that the handler makes itself follow in the trace.
  if (tracer_) tracer_(clock_.Now(), true, port, value);
  const Owner& owner = owners_[ownerOf_[port]];
  if (owner.out) owner.out(port, value);
}

}  // namespace machine
