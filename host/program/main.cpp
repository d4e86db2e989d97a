/*
 * Starts the program, handing it the functions that load modules when needed.
 */
#include "host/program/module_loader.h"
#include "host/program/run_program.h"

int main(int argc, char** argv) {
  return host::RunProgram(argc, argv, host::LoadWindowAndRun, host::RunHeadlessOrLoadVideo,
                          host::WritePngByModule);
}
