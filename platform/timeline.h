#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/machine/clock.h"

// A record of what the show did and when, for tests, captures and the hosts'
// own bookkeeping. Nothing is recorded unless something listens.
namespace timeline {

struct Field {
  std::string_view key;
  std::variant<double, long long, std::string_view> value;
  // For the listeners in the program only: the JSON line leaves it out.
  bool detail = false;
};

struct Entry {
  std::string_view event;
  machine::Nanos at;
  std::span<const Field> fields;

  // The field of that name, or nothing.
  const Field* Find(std::string_view key) const;
};

// The entry as one JSON object, for a timeline file or the page.
std::string JsonLine(const Entry& entry);

using Listener = std::function<void(const Entry& entry)>;
class Listening;

// The listeners of one run of the show. The platform hears the records for the
// run that booted it, so a run that looks ahead, on a machine of its own, is
// heard by its own listeners only.
class Listeners {
 public:
  Listeners() = default;
  ~Listeners();
  Listeners(const Listeners&) = delete;
  Listeners& operator=(const Listeners&) = delete;
  // From now on the program's records are this run's, until another run is booted.
  void Hear();

 private:
  std::vector<Listening*> heard_;
  friend class Listening;
  friend void Record(std::string_view, machine::Nanos, std::initializer_list<Field>);
};

// Hears the run's records while it lives; listeners hear them in the order they came.
class Listening {
 public:
  Listening(Listeners& run, Listener listener);
  ~Listening();
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;

 private:
  Listeners& run_;
  Listener listener_;
  friend void Record(std::string_view, machine::Nanos, std::initializer_list<Field>);
};

// The show time that events are stamped with.
machine::Nanos ShowTime();
void Record(std::string_view event, machine::Nanos at, std::initializer_list<Field> fields = {});
void Record(std::string_view event, std::initializer_list<Field> fields = {});

}  // namespace timeline
