#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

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

// Hears every record while it lives; listeners hear them in the order they came.
class Listening {
 public:
  explicit Listening(Listener listener);
  ~Listening();
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;

 private:
  Listener listener_;
  friend void Record(std::string_view, machine::Nanos, std::initializer_list<Field>);
};

// While it lives, only the listeners made after it hear: a run of the show that
// looks ahead is not heard by the run under way.
class Hush {
 public:
  Hush();
  ~Hush();
  Hush(const Hush&) = delete;
  Hush& operator=(const Hush&) = delete;

 private:
  size_t heardFrom_;
};

// The show time that events are stamped with.
machine::Nanos ShowTime();
void Record(std::string_view event, machine::Nanos at, std::initializer_list<Field> fields = {});
void Record(std::string_view event, std::initializer_list<Field> fields = {});

}  // namespace timeline
