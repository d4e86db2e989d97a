/*
 * Holds the closing part of the help as one constant text, with nothing computed and nothing read
 * from the options. Its facts are tied to the code by hand alone: status 64 is typed here and is
 * also kBadCommandLine in command_line.h, and a flag such as --screenshot is spelled again in
 * TimedScreenshot::Flag. A change to a key, scene name, flag or exit status therefore needs the
 * same change in these words, since the compiler cannot tell when the two part.
 */
#include "host/cli/help_text.h"

namespace host {

// The string is built anew from the literal on each call, so the caller owns its copy and may
// append to it. The text is the same whatever the command line says.
std::string HelpFooter() {
  // In a raw literal, line breaks, quotes and backslashes count as typed, so the quoted error
  // message needs no escapes. The text starts right at the opening parenthesis, which keeps a
  // blank line from coming first. A closing parenthesis directly followed by a double quote would
  // end the literal early. In the two-column sections the explanation starts after 30 characters:
  // two spaces, then the entry padded to 28, which leaves two spaces after the longest, "Ctrl+C,
  // closing the window", at 26.
  return R"(Keys in the window:
  F12                         write a screenshot, vorl-intro-N.png, to the current
                              folder or --capture-dir, at --screenshot-size if
                              given, and print its path
  Alt+Enter                   fullscreen on and off
  Alt+C                       the crt look on and off
  Pause, Alt+P                pause and go on
  Alt+., Alt+,                while paused: one display frame on, one back
  Alt+Backspace (held)        play backwards, silent; let go, paused there
  Alt+Left, Alt+Right         the scene before (or this one's start), the next
  Shift+Alt+Left, +Right      5 s back, 5 s on, counted from the last step's
                              target so that steps add up
  Alt+Home                    the show from its start
  the mouse                   moved, or paused: a bar over the picture; a click
                              seeks there, a drag scrubs
  Esc                         during the melt: end the show
  any key                     on the final screen: end the show
  Ctrl+C, closing the window  end the show
  Every other key goes to the show's keyboard.

Scenes, for --start-at and --stop-at:
  logo, titles, sound, picture, melt, credits, final-key; a seek replays the
  show from its start with the keys given before that moment, so that every
  moment is exactly as it was.

Headless runs:
  When the show waits for a key and no --key is left, Enter is pressed 2 s of
  show time later, so that every run ends.

Files:
  ../share/vorl-intro         the data folder beside the program, seen from the
                              program's folder (/usr/share/vorl-intro for
                              /usr/games/vorl-intro): the show's kr-z12.gif and
                              rumble.wav; --dir DIR names another folder, --dir .
                              the current one

Outputs:
  Each is a regular file. Screenshots, --record-audio, --captions and
  --record-video appear under their name only once whole, replacing a link
  there rather than following it and keeping a replaced file's permissions;
  --timeline and --trace-ports are written as the show runs. None may be one
  of the show's files or another output's.

Exit status:
  0                           the show ended: the final key, Esc in the melt, or
                              the window closed
  1                           one of the show's failure messages (also on
                              standard error); with --verify, a frame or sound
                              sample that differs (past the codec's loss in a
                              .mp4 or .webm), or a file that cannot be checked
                              (no recipe, other show files)
  2                           the system's fatal error report, such as
                              "Illegal function call"
  64                          a bad command line
  69                          the display was lost during the show, or the
                              video export (package vorl-intro-video) is missing
                              or lacks an encoder that --record-video needs
  74                          an output could not be written
  128+N                       ended by signal N, any whose default ends a
                              process but KILL (129: SIGHUP, 130: SIGINT,
                              143: SIGTERM), every output finished

Examples:
  $ vorl-intro
  $ vorl-intro --headless --screenshot 0.5=logo.png --timeline show.jsonl
  $ vorl-intro --headless --speed max --record-audio sound.wav
  $ vorl-intro --headless --record-video show.mkv
  $ vorl-intro --headless --record-video show.mp4 --video-size 960x720
  $ vorl-intro --start-at melt
  $ vorl-intro --headless --start-at 12 --stop-at credits --record-video part.mkv
  $ vorl-intro --captions show.vtt
  $ vorl-intro --dir .
)";
}

}  // namespace host
