#include "sound/blaster.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "intro/waits.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/load_image.h"
#include "platform/ports.h"
#include "sound/card_wait.h"
#include "sound/upper_case.h"

BlasterState blaster;

namespace {

platform::LoadImageEntry blasterEntry{blaster};

constexpr int kResetOffset = 0x06;
constexpr int kReadDataOffset = 0x0A;
constexpr int kWriteOffset = 0x0C;
constexpr int kReadStatusOffset = 0x0E;
constexpr uint8_t kFlagBit = 0x80;
constexpr uint8_t kResetAnswer = 0xAA;
constexpr float kResetPulse = 0.1f;
constexpr double kResetLimit = 1.0;
constexpr double kDspWriteLimit = 3.0;
constexpr int16_t kNoPortBaseAddress = 0xCB;

uint16_t CardPort(int offset) { return static_cast<uint16_t>(basePort + offset); }

// A sign as the very first character, then hexadecimal digits up to the first
// character that is not one; no digit gives 0.
int16_t ReadHexNumber(std::string_view text) {
  size_t at = 0;
  int sign = 1;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    sign = text[0] == '-' ? -1 : 1;
    at = 1;
  }
  int value = 0;
  for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
    char digit = text[at];
    value = value * 16 + (std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : digit - 'A' + 10);
  }
  return static_cast<int16_t>(sign * value);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A decimal number at the start of `text`, blanks ignored wherever they stand:
// an optional sign, digits with at most one decimal point. No digit gives 0.
double ReadDecimalNumber(std::string_view text) {
  std::string number;
  bool point = false;
  for (char c : text) {
    if (IsBlank(c)) continue;
    bool sign = (c == '+' || c == '-') && number.empty();
    bool firstPoint = c == '.' && !point;
    if (!sign && !firstPoint && !std::isdigit(static_cast<unsigned char>(c))) break;
    point = point || firstPoint;
    number += c;
  }
  double value = 0;
  try {
    value = std::stod(number);
  } catch (const std::exception&) {  // no digit, or too large to hold
    value = number.find_first_of("0123456789") == std::string::npos ? 0 : std::numeric_limits<double>::max();
  }
  return value;
}

// Rounded half to even, held to the 16-bit range, so that any channel too large
// for it stays out of range.
int16_t RoundToInt16(double value) {
  double rounded = std::nearbyint(value);
  constexpr double kLowest = std::numeric_limits<int16_t>::min(),
                   kHighest = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(rounded < kLowest ? kLowest : rounded > kHighest ? kHighest : rounded);
}

}  // namespace

int16_t ReadBlasterSettings() {
  int16_t result = 0;
  std::string text = UpperCase(GetEnvironment("BLASTER"));
  if (text.empty()) return 0;
  size_t portAt = text.find('A');
  size_t portStart = portAt == std::string::npos ? 0 : portAt + 1;
  result = ReadHexNumber(std::string_view(text).substr(portStart, 3));
  if (result == kNoPortBaseAddress) result = -1;
  if (result > 0) {
    size_t channelAt = text.find('D');
    size_t channelStart = channelAt == std::string::npos ? 0 : channelAt + 1;
    dmaChannel = RoundToInt16(ReadDecimalNumber(std::string_view(text).substr(channelStart)));
    if (dmaChannel < 0 || dmaChannel > 7) result = -2;
  }
  return result;
}

int16_t ResetDsp() {
  OutPort(CardPort(kResetOffset), 1);
  WaitSecondsSingle(kResetPulse);
  OutPort(CardPort(kResetOffset), 0);
  float start = ReadClock();
  bool timedOut = false;
  uint8_t status = 0;
  do {
    if (ClockSecondsSince(start) > kResetLimit) timedOut = true;
    status = InPort(CardPort(kReadStatusOffset));
  } while (!(status & kFlagBit) && !timedOut);
  if (timedOut) return 0;
  return InPort(CardPort(kReadDataOffset)) == kResetAnswer ? -1 : 0;
}

void WriteDsp(const int16_t& value) {
  CardWaitLimit limit(kDspWriteLimit);
  while (InPort(CardPort(kWriteOffset)) & kFlagBit) limit.Check();
  OutPort(CardPort(kWriteOffset), static_cast<uint8_t>(value & 0xFF));
}
