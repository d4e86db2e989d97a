/*
 * Carries calls between the C++ host and the script object at Module.page. Each function in the
 * page namespace wraps one or more small script functions, turning strings, spans and show times
 * into the pointers and numbers those take. Text and pixels stay in the module's memory, and the
 * script reads them there during the call. Two of the script functions are asynchronous: they
 * suspend the C++ caller while the browser handles events, which is how input and drawing get
 * their turn.
 */
#include "host/web/page_bridge.h"

#include <emscripten.h>

// Module.page is the page's host object; absent, as under node, there is no page.
EM_JS(int, vorl_page_attached, (), { return Module.page ? 1 : 0; });
EM_JS(double, vorl_page_now, (), { return performance.now(); });
EM_JS(void, vorl_page_started, (double wall), { Module.page.started(wall); });
// Suspends the C++ stack until the page's promise settles. Other page events run meanwhile, so
// state they can change may differ on return.
EM_ASYNC_JS(void, vorl_page_sleep, (double wall), { await Module.page.sleepUntil(wall); });
EM_JS(int, vorl_page_output_width, (), { return Module.page.output().width; });
EM_JS(int, vorl_page_output_height, (), { return Module.page.output().height; });
// A pointer reaches the script as a byte offset into the heap, and subarray makes a view there,
// not a copy. Rows 10 to 12 of a picture 320 wide are 2 * 320 * 4 = 2560 bytes.
EM_JS(void, vorl_page_present,
      (const uint32_t* rgba, int width, int height, int x, int y, int placeWidth, int placeHeight, int first,
       int end, double at),
      {
        const rows = HEAPU8.subarray(rgba, rgba + width * (end - first) * 4);
        Module.page.present(rows, {width, height}, {x, y, width : placeWidth, height : placeHeight}, first,
                            end, at);
      });
// Returns the bytes written without the closing zero, or -1 when nothing waits. An empty string
// counts as nothing too, as the script takes it for false.
EM_JS(int, vorl_page_take_key, (char* name, int size), {
  const key = Module.page.takeKey();
  return key ? stringToUTF8(key, name, size) : -1;
});
EM_JS(int, vorl_page_take_command, (char* text, int size), {
  const command = Module.page.takeCommand();
  return command ? stringToUTF8(command, text, size) : -1;
});
EM_ASYNC_JS(void, vorl_page_wait_input, (), { await Module.page.nextInput(); });
// The scenes one by one, then the length that completes the marks.
EM_JS(void, vorl_page_scene_mark, (const char* name, double at),
      { Module.page.sceneMark(UTF8ToString(name), at); });
EM_JS(void, vorl_page_marks, (double length), { Module.page.marks(length); });
EM_JS(void, vorl_page_scene, (const char* name), { Module.page.scene(UTF8ToString(name)); });
EM_JS(void, vorl_page_line, (const char* text), { Module.page.line(UTF8ToString(text)); });
EM_JS(void, vorl_page_held, (int held, double at), { Module.page.held(!!held, at); });
EM_JS(int, vorl_page_audio_ready, (), { return Module.page.audioReady() ? 1 : 0; });
// The view covers the caller's own sample memory, so it holds these samples only as long as that
// memory is left alone.
EM_JS(void, vorl_page_play, (const uint8_t* samples, int length, int channels, double rate, double start),
      { Module.page.play(HEAPU8.subarray(samples, samples + length), channels, rate, start); });
EM_JS(void, vorl_page_record, (const char* line), { Module.page.record(UTF8ToString(line)); });
EM_JS(void, vorl_page_ended, (int status, const char* message, int refused, double at),
      { Module.page.ended({status, message : UTF8ToString(message), refused : !!refused, at}); });
EM_JS(int, vorl_page_data_hashes, (char* words, int size),
      { return stringToUTF8(Module.page.dataHashes(), words, size); });
EM_JS(void, vorl_page_clip_progress, (double fraction), { Module.page.clipProgress(fraction); });
EM_JS(int, vorl_page_clip_cancelled, (), { return Module.page.clipCancelled() ? 1 : 0; });
EM_JS(void, vorl_page_clip_ended, (const char* part, int made, const char* file, const char* message), {
  Module.page.clipEnded(
      {part : UTF8ToString(part), made : !!made, file : UTF8ToString(file), message : UTF8ToString(message)});
});

namespace page {

// Ask this before the other calls: apart from the clock, they go through Module.page and would
// throw in the script without it.
bool Attached() { return vorl_page_attached(); }
double WallMilliseconds() { return vorl_page_now(); }
void Started(double wallAtShowZeroMs) { vorl_page_started(wallAtShowZeroMs); }
void SleepUntil(double wallMs) { vorl_page_sleep(wallMs); }
host::Size OutputSize() { return {vorl_page_output_width(), vorl_page_output_height()}; }

void Present(std::span<const uint32_t> rgba, host::Size pixels, host::Rect place, host::RowSpan rows,
             machine::Nanos at) {
  // The pixels must begin at row `rows.first`, not at the top of the picture, since the script
  // counts its bytes from the pointer it is given.
  vorl_page_present(rgba.data(), pixels.width, pixels.height, place.x, place.y, place.width, place.height,
                    rows.first, rows.end, machine::ToSeconds(at));
}

std::optional<std::string> TakeKey() {
  // Room for 31 bytes of UTF-8 and the closing zero; a longer name is cut there.
  char name[32];
  if (vorl_page_take_key(name, sizeof name) < 0) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> TakeCommand() {
  char text[64];
  if (vorl_page_take_command(text, sizeof text) < 0) return std::nullopt;
  return std::string(text);
}

void WaitForInput() { vorl_page_wait_input(); }

void Marks(const host::ShowMarks& marks) {
  for (const host::SceneMark& scene : marks.scenes)
    vorl_page_scene_mark(scene.name.c_str(), machine::ToSeconds(scene.at));
  vorl_page_marks(machine::ToSeconds(marks.length));
}

void Scene(const std::string& name) { vorl_page_scene(name.c_str()); }
void Line(const std::string& text) { vorl_page_line(text.c_str()); }
void Held(bool held, double atSeconds) { vorl_page_held(held, atSeconds); }

bool AudioReady() { return vorl_page_audio_ready(); }

void PlaySamples(std::span<const uint8_t> samples, int channels, double frameRate, double startSeconds) {
  // The length is in bytes over all channels together: 400 bytes in two channels are 200 sample
  // frames.
  vorl_page_play(samples.data(), static_cast<int>(samples.size()), channels, frameRate, startSeconds);
}

void Record(const std::string& timelineLine) { vorl_page_record(timelineLine.c_str()); }
void Ended(int status, const std::string& message, bool refused, double atSeconds) {
  vorl_page_ended(status, message.c_str(), refused, atSeconds);
}

std::string DataHashes() {
  // The list of hashes is cut at 511 bytes, so more or longer names need a larger buffer.
  char words[512];
  vorl_page_data_hashes(words, sizeof words);
  return words;
}

bool ClipGoesOn(double fraction) {
  vorl_page_clip_progress(fraction);
  // Sleeping until the present moment still gives control to the browser. Without that turn the
  // page could neither draw the progress nor take in a cancel before the next line asks about it.
  SleepUntil(WallMilliseconds());
  return !vorl_page_clip_cancelled();
}

void ClipEnded(const std::string& part, bool made, const std::string& file, const std::string& message) {
  vorl_page_clip_ended(part.c_str(), made, file.c_str(), message.c_str());
}

}  // namespace page
