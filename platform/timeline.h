#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "platform/machine/clock.h"

// A record of what the show did and when, one JSON object per event, for tests
// and captures. Nothing is recorded unless a host asks for it.
namespace timeline {

struct Field {
  std::string_view key;
  std::variant<double, long long, std::string_view> value;
};

using Sink = std::function<void(const std::string& line)>;
void SetSink(Sink sink);
bool Enabled();
// The show time that events are stamped with.
machine::Nanos ShowTime();
void Record(std::string_view event, machine::Nanos at, std::initializer_list<Field> fields = {});
void Record(std::string_view event, std::initializer_list<Field> fields = {});

}  // namespace timeline
