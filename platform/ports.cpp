/*
 * Charges the cost of one port access, then passes the byte through the machine's port bus.
 */
#include "platform/ports.h"

#include "platform/system.h"

uint8_t InPort(uint16_t port) {
  platform::Charge(platform::Pc().speed.portAccess);
  return platform::Pc().ports.In(port);
}

void OutPort(uint16_t port, uint8_t value) {
  platform::Charge(platform::Pc().speed.portAccess);
  platform::Pc().ports.Out(port, value);
}
