#pragma once

// Busy waits on the time-of-day clock, the program's only timed delays.
void WaitSeconds(const double& seconds);
void WaitSecondsSingle(const float& seconds);
