# The hardening Debian builds its packages with, on every native binary: stack
# protection, fortified string and memory calls (they need the optimiser), a read-only
# relocation table bound at start, and position-independent executables.
if(EMSCRIPTEN OR VORL_SANITIZE OR VORL_FUZZ)
  return()
endif()
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
add_compile_options(-fstack-protector-strong $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
