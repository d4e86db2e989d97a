/*
 * Runs a fixed script from start to end: the logo, two typed titles, the sound and picture with
 * its melt, three credit lines, then a wait for a key before the program ends.
 */
#include "intro/intro.h"

#include <string>

#include "gif/gif_reader.h"
#include "intro/caption.h"
#include "intro/logo.h"
#include "intro/melt.h"
#include "intro/waits.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "sound/dma_playback.h"

namespace {

// The script's durations are single-precision constants, widened when passed.
constexpr float kLogoHold = 1.5f;
constexpr float kTitleHold = 0.8f;
constexpr float kFirstCreditHold = 0.06f;
constexpr float kCreditHold = 0.1f;
constexpr float kStepWait = 0.01f;

constexpr int16_t kHeadColour = 7;
constexpr int16_t kTrailColour = 1;
constexpr int16_t kBodyColour = 9;

const std::string kFirstTitle = " PRESENTS ";
const std::string kSecondTitle = " A SPORT THAT COULD ONLY BE IN CANADA";
const std::string kFirstCredit = "tavlon - quarvel #12 ";
const std::string kSecondCredit = "JOIN VORL TAVLON NEEDS YOU!";
const std::string contactLine = "www.vorl.example.org bbs@example.org";
const std::string kSound = "rumble.wav";

// Widening keeps the single-precision value: 0.1f arrives as about 0.1000000015, not as the double
// 0.1.
void Hold(float seconds) { WaitSeconds(static_cast<double>(seconds)); }

// Typing takes two step waits more than the text has characters: twelve for the ten of the first
// title, about 0.12 seconds.
void Type(const std::string& text, float column, float row) {
  TypeCaption(text, column, row, static_cast<double>(kStepWait), kHeadColour, kTrailColour, kBodyColour);
}

}  // namespace

void RunIntro() {
  DrawLogo();
  Hold(kLogoHold);
  ClearScreen();
  SetScreenMode(0x13);
  Type(kFirstTitle, 15, 6);
  Hold(kTitleHold);
  Type(kSecondTitle, 2, 9);
  Hold(kTitleHold);
  ClearScreen();
  PlayWave(kSound);
  ShowGif();
  MeltPicture();
  ClearScreen();
  SetScreenMode(0x12);
  Type(kFirstCredit, 10, 2);
  Hold(kFirstCreditHold);
  Type(kSecondCredit, 8, 4);
  Hold(kCreditHold);
  // Typed over the credit before it, with no clear between: a line shorter than that one would
  // leave its tail showing.
  Type(contactLine, 8, 4);
  Hold(kCreditHold);
  WaitForKey();
  EndProgram();
}

std::array<std::string_view, 2> intro::ShowFiles() { return {gif::kPictureName, kSound}; }
