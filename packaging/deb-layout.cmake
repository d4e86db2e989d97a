# Run by cpack on the staged components before it packs them (CPACK_PRE_BUILD_SCRIPTS).
#  - The program goes to /usr/games, as Debian's games section has it; its data and
#    modules stay where ../share and ../lib from there find them.
#  - Each package's dependencies come from dpkg-shlibdeps on its own binaries. CPack's
#    own scan would also give the modules in /usr/lib an ldconfig call in postinst and
#    postrm, which private modules do not need.
#  - Every time in the archives is the last commit's (SOURCE_DATE_EPOCH), unless given;
#    a tree without git history (a tarball, a machine without git) takes the
#    changelog's date, as Debian's own builds do.
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY})

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${CPACK_VORL_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT epoch)
    file(STRINGS ${CPACK_VORL_SOURCE_DIR}/packaging/changelog signed REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- [^>]*>  " "" released "${signed}")
    execute_process(COMMAND date -d "${released}" +%s OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed)
    if(failed OR NOT epoch)
      message(FATAL_ERROR "Neither git history nor the changelog's date for the package's times: set SOURCE_DATE_EPOCH")
    endif()
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

file(MAKE_DIRECTORY ${staged}/show/usr/games)
file(RENAME ${staged}/show/usr/${CPACK_VORL_BINDIR}/vorl-intro ${staged}/show/usr/games/vorl-intro)
file(REMOVE_RECURSE ${staged}/show/usr/${CPACK_VORL_BINDIR})

set(work ${CPACK_TEMPORARY_DIRECTORY}/shlibdeps)
file(MAKE_DIRECTORY ${work}/debian)
file(TOUCH ${work}/debian/control)
foreach(component ${CPACK_COMPONENTS_ALL})
  file(GLOB_RECURSE binaries ${staged}/${component}/usr/games/* ${staged}/${component}/usr/lib/*.so)
  execute_process(COMMAND dpkg-shlibdeps -O ${binaries} WORKING_DIRECTORY ${work}
                  OUTPUT_VARIABLE found ERROR_VARIABLE problems RESULT_VARIABLE failed)
  if(failed OR NOT found MATCHES "^shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps failed for ${component}: ${problems}")
  endif()
  string(TOUPPER ${component} name)
  set(CPACK_DEBIAN_${name}_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endforeach()
list(FIND CPACK_COMPONENTS_ALL video video_at)
if(video_at GREATER -1)
  string(PREPEND CPACK_DEBIAN_VIDEO_PACKAGE_DEPENDS "vorl-intro (= ${CPACK_PACKAGE_VERSION}), ")
endif()
file(REMOVE_RECURSE ${work})
