#pragma once

#include <cstdint>

// Byte access to the x86 I/O port space.
uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);
