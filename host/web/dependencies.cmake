# The web build takes nothing from the system but CLI11's headers: those sit
# beside the host's C headers, so they are reached through a folder of their own.
find_path(CLI11_HEADERS CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
file(CREATE_LINK ${CLI11_HEADERS}/CLI ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/cli11)

# The program ends by throwing through the platform's calls. The page loads the
# module over the network: it is built for size, which costs the show nothing
# that can be seen, as one whole at the link (a seventh smaller), and without
# run-time type information, which the program never asks for: its names were
# a fifth of its data (the throws still match their catches).
add_compile_options(-fexceptions -Oz -flto -fno-rtti -mnontrapping-fptoint -msign-ext -mbulk-memory)
add_link_options(-fexceptions -Os -flto -sALLOW_MEMORY_GROWTH=1 -mnontrapping-fptoint -msign-ext -mbulk-memory)
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/libcxx)
