# `cpack` makes two Debian packages from the two install components: vorl-intro, the
# show (which suggests the video export), and vorl-intro-video. The program goes where
# Debian keeps games, the dependencies come from the staged binaries, and the bytes
# depend only on the last commit (deb-layout.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorl-intro)
set(CPACK_PACKAGE_VENDOR "The vorl-intro developers")
set(CPACK_PACKAGE_CONTACT "vorl-intro developers <bbs@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL show)
if(VORL_VIDEO)
  list(APPEND CPACK_COMPONENTS_ALL video)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.vorl.example.org/")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/deb-layout.cmake)
set(CPACK_VORL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VORL_BINDIR ${CMAKE_INSTALL_BINDIR})

set(CPACK_DEBIAN_SHOW_PACKAGE_NAME vorl-intro)
set(CPACK_DEBIAN_SHOW_PACKAGE_SECTION games)
set(CPACK_DEBIAN_SHOW_PACKAGE_SUGGESTS vorl-intro-video)
set(CPACK_DEBIAN_SHOW_DESCRIPTION "DOS-era intro on an emulated PC, with picture and sound
A faithful modern edition of a DOS-era intro: a block-letter logo on the text
screen, typed captions, a sound played on the sound card by DMA, a picture, a
melt and typed credits. It runs on its own small emulated PC, in a window with
sound, or headless and deterministic, writing screenshots, the sound and a
timeline. The video export comes in the package vorl-intro-video.")

set(CPACK_DEBIAN_VIDEO_PACKAGE_NAME vorl-intro-video)
set(CPACK_DEBIAN_VIDEO_PACKAGE_SECTION video)
set(CPACK_DEBIAN_VIDEO_DESCRIPTION "video export for the VORL intro
Lets vorl-intro write the whole show as a video with its sound, much faster
than the show itself: lossless RGB H.264 and FLAC in Matroska, each picture at
its exact show time, H.264 and AAC in MP4 to share, or GIF and WebM clips. It
is the only part of the show that needs FFmpeg's libraries.")
include(CPack)
