#include "platform/timeline.h"

#include <cstdio>

#include "platform/system.h"

namespace timeline {
namespace {

Sink gSink;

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

void SetSink(Sink sink) { gSink = std::move(sink); }
bool Enabled() { return static_cast<bool>(gSink); }
machine::Nanos ShowTime() { return platform::Pc().clock.Now(); }

void Record(std::string_view event, machine::Nanos at, std::initializer_list<Field> fields) {
  if (!gSink) return;
  std::string line = "{\"t\":";
  AppendNumber(line, machine::ToSeconds(at));
  line += ",\"event\":";
  AppendJsonString(line, event);
  for (const Field& field : fields) {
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
  gSink(line);
}

void Record(std::string_view event, std::initializer_list<Field> fields) {
  Record(event, ShowTime(), fields);
}

}  // namespace timeline
