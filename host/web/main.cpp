#include "host/run_program.h"
#include "host/web/page_host.h"

int main(int argc, char** argv) { return host::RunProgram(argc, argv, host::RunInPage); }
