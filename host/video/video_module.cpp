/*
 * Runs a headless recording from a C argument vector, passing the PNG writer in, and turns a
 * standard exception into a return value instead of letting it cross the C boundary.
 */
#include "host/modules/video_module.h"

#include "host/png/png_file.h"
#include "host/program/run_program.h"
#include "host/session/stop_signals.h"
#include "host/video/video_export.h"

extern "C" [[gnu::visibility("default")]] int vorl_run_recording(int argc, const char* const* argv) {
  static_assert(std::is_same_v<decltype(vorl_run_recording), host::VideoEntry>);
  try {
    return host::LeaveModule(host::RunHeadlessRecording(host::ParsedOptions(argc, argv), host::WritePngFile));
  } catch (const std::exception& error) {
    return host::ReportUnanswered(error);
  }
}
