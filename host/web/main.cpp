#include <iostream>

#include "host/modules/video_module.h"
#include "host/program/run_program.h"
#include "host/web/page_host.h"
#include "host/web/stored_png.h"

namespace {

// This build has no video writer, though it reads the whole command line.
int RunHeadlessWithoutVideo(const host::Options& options, host::PngWriter writePng) {
  if (options.recordVideo) {
    std::cerr << "vorl-intro: this build cannot write videos\n";
    return host::kEncoderMissing;
  }
  return host::RunHeadless(options, writePng);
}

}  // namespace

int main(int argc, char** argv) {
  return host::RunProgram(argc, argv, host::RunInPage, RunHeadlessWithoutVideo, host::WriteStoredPng);
}
