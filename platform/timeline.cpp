/*
 * Passes the program's records to the listeners of the run heard last and writes an entry as one
 * JSON line. A Listening joins its run's list when built and leaves it when destroyed, so the run
 * must outlive it. Entries only view the caller's fields: a listener that keeps one must copy what
 * it needs.
 */
#include "platform/timeline.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/system.h"

namespace timeline {
namespace {

Listeners gNobody;
Listeners* gHeard = &gNobody;  // the run booted last, while it lives

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x80) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendNumber(std::string& out, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  out += text;
}

}  // namespace

const Field* Entry::Find(std::string_view key) const {
  auto found =
      std::find_if(fields.begin(), fields.end(), [key](const Field& field) { return field.key == key; });
  return found == fields.end() ? nullptr : &*found;
}

std::string JsonLine(const Entry& entry) {
  std::string line = "{\"t\":";
  AppendNumber(line, machine::ToSeconds(entry.at));
  line += ",\"event\":";
  AppendJsonString(line, entry.event);
  for (const Field& field : entry.fields) {
    if (field.detail) continue;
    line += ',';
    AppendJsonString(line, field.key);
    line += ':';
    std::visit(
        [&line](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string_view>)
            AppendJsonString(line, value);
          else if constexpr (std::is_same_v<T, double>)
            AppendNumber(line, value);
          else
            line += std::to_string(value);
        },
        field.value);
  }
  line += '}';
  return line;
}

Listeners::~Listeners() {
  // A run destroyed while it is heard leaves gHeard on the empty list instead of on a dead object.
  // If another run has been booted since, gHeard stays with that one.
  if (gHeard == this) gHeard = &gNobody;
}

void Listeners::Hear() { gHeard = this; }

Listening::Listening(Listeners& run, Listener listener) : run_(run), listener_(std::move(listener)) {
  run_.heard_.push_back(this);
}
Listening::~Listening() { std::erase(run_.heard_, this); }

machine::Nanos ShowTime() { return platform::Pc().clock.Now(); }

void Record(std::string_view event, machine::Nanos at, std::initializer_list<Field> fields) {
  if (gHeard->heard_.empty()) return;
  Entry entry{event, at, {fields.begin(), fields.size()}};
  // An index still holds when a listener adds a Listening to this run, which can move the vector's
  // storage. The newcomer then hears this entry too.
  for (size_t i = 0; i < gHeard->heard_.size(); ++i) gHeard->heard_[i]->listener_(entry);
}

void Record(std::string_view event, std::initializer_list<Field> fields) {
  Record(event, ShowTime(), fields);
}

}  // namespace timeline
