#pragma once

// How long the time-of-day clock has run since the reading `start`; a clock that
// has passed midnight since then counts on from the day before.
double ClockSecondsSince(const float& start);

// A bound on a wait for the card, on the time-of-day clock from the first check:
// a card that is not there, or does not use the DMA channel that BLASTER names,
// would hold the program in the wait for ever.
class CardWaitLimit {
 public:
  explicit CardWaitLimit(double seconds) : seconds_(seconds) {}
  // Ends the program with "SoundBlaster Card Would Not Play!" once the bound has passed.
  void Check();

 private:
  double seconds_;
  bool started_ = false;
  float start_ = 0;
};
