# Run by cpack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS). It reads what the
# package depends on off its programs and the CUPS module with dpkg-shlibdeps, as cpack's own step
# would, without the ldconfig scripts that step brings (cmake/Packaging.cmake says why); and it
# takes out the compiler's .comment section, which cpack's strip leaves and Debian's packages do
# without.
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE files LIST_DIRECTORIES false "${staged}/*")
set(binaries)
foreach(path IN LISTS files)
  if(NOT IS_SYMLINK "${path}")
    file(READ "${path}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND binaries "${path}")
    endif()
  endif()
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "prepare-package: no program among the staged files in ${staged}")
endif()

foreach(binary IN LISTS binaries)
  execute_process(COMMAND objcopy --remove-section=.comment "${binary}"
                  RESULT_VARIABLE status ERROR_VARIABLE complaints)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "prepare-package: objcopy failed on ${binary}: ${complaints}")
  endif()
endforeach()

# dpkg-shlibdeps wants a debian/control of the package; it is made beside the staged files, not
# among them, so that it does not end up in the package.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "Source: labeldesk\n\nPackage: labeldesk\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O ${binaries}
                WORKING_DIRECTORY "${work}"
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE complaints)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0 OR NOT said MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "prepare-package: dpkg-shlibdeps failed (${status}): ${complaints}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
# It says that binaries are not under debian/PACKAGE/, where a Debian source package stages them;
# anything else it says is shown.
string(REGEX REPLACE "[^\n]*should already be installed in their package's directory\n?" ""
       complaints "${complaints}")
if(complaints)
  message(WARNING "prepare-package: dpkg-shlibdeps says: ${complaints}")
endif()
