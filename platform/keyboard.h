#pragma once

#include <string>

// The next waiting key stroke as one character, or two (0 and the scan code) for
// keys without a character code; the empty text when none waits.
std::string ReadKeyNoWait();
// Waits for a key stroke and returns its character code as a one-character text.
std::string WaitForKey();
