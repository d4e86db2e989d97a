/*
 * Charges show time for a lookup whether or not the name is found, and matches names exactly.
 */
#include "platform/environment.h"

#include "platform/system.h"

std::string GetEnvironment(std::string_view name) {
  platform::Charge(platform::Pc().speed.serviceCall);
  const auto& environment = platform::Dos().environment;
  auto found = environment.find(std::string(name));
  return found == environment.end() ? std::string{} : found->second;
}
