# The folder a host serves, build-web/page: the page's files under their contents'
# hashes, the script bundled from page.js's modules and minified, the service worker,
# the manifest with the show's icons, and a picture of the show for link previews.
# The tools run on the build machine: the icons are made by the same maker as the
# installed ones, the picture by the program's node build.
find_program(VORL_ESBUILD esbuild REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(VORL_BUILD_CXX NAMES clang++-14 clang++ c++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_path(VORL_NODE_MODULES terser/package.json PATHS /usr/share/nodejs /usr/lib/nodejs NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(page_folder ${CMAKE_BINARY_DIR}/page)
set(parts ${CMAKE_CURRENT_BINARY_DIR}/page-parts)

add_custom_command(OUTPUT logoicon
  COMMAND ${VORL_BUILD_CXX} -std=c++20 -O2 -Wall -Wextra -fuse-ld=lld ${PROJECT_SOURCE_DIR}/tools/icon/logoicon.cpp
          -lpng -o logoicon
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/icon/logoicon.cpp
  COMMENT "Building the icon maker for this machine")
set(page_parts)
foreach(size 32 192 512)
  add_custom_command(OUTPUT ${parts}/icon-${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${parts}
    COMMAND ${CMAKE_CURRENT_BINARY_DIR}/logoicon ${PROJECT_SOURCE_DIR}/docs/logo.png ${size} ${parts}/icon-${size}.png
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/logoicon ${PROJECT_SOURCE_DIR}/docs/logo.png)
  list(APPEND page_parts ${parts}/icon-${size}.png)
endforeach()
# The picture in the middle of its hold, at a preview's usual size.
add_custom_command(OUTPUT ${parts}/show.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${parts}
  COMMAND ${VORL_NODE} ${CMAKE_CURRENT_BINARY_DIR}/vorl-intro.js --headless --dir ${PROJECT_SOURCE_DIR}/data
          --stop-at 13.5 --screenshot 13=${parts}/show.png --screenshot-size 1200x900
  DEPENDS vorl-intro ${CMAKE_CURRENT_BINARY_DIR}/vorl-intro.js
  COMMENT "Taking the preview picture")
add_custom_command(OUTPUT ${parts}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/manifest.webmanifest ${parts}/manifest.webmanifest
  DEPENDS manifest.webmanifest)
list(APPEND page_parts ${parts}/show.png ${parts}/manifest.webmanifest)

file(GLOB page_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/page/*)
add_custom_command(OUTPUT ${page_folder}/index.html
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${VORL_NODE_MODULES}
          ${VORL_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/stage-page.mjs ${VORL_ESBUILD} ${CMAKE_CURRENT_SOURCE_DIR}/page
          ${module_folder} ${parts} ${CMAKE_CURRENT_SOURCE_DIR}/sw.js ${page_folder}
  DEPENDS vorl-page ${module_folder}/vorl-page.wasm ${page_sources} ${page_parts} stage-page.mjs sw.js
          ${PROJECT_SOURCE_DIR}/data/kr-z12.gif ${PROJECT_SOURCE_DIR}/data/rumble.wav
  COMMENT "Putting the page's folder together")
add_custom_target(vorl-page-folder ALL DEPENDS ${page_folder}/index.html)
