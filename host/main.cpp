/*
 * Hands the command line to RunProgram together with the two hosts it can run.
 */
#include "host/run_program.h"
#include "host/video/video_export.h"
#include "host/window_loader.h"

int main(int argc, char** argv) {
  return host::RunProgram(argc, argv, host::LoadWindowAndRun, host::RunHeadlessRecording);
}
