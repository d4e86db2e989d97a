#pragma once

// The DOS time of day in seconds since midnight, moving with the timer tick.
float ReadClock();
