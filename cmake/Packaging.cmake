# Installing and the Debian package, included from the top CMakeLists.txt once every program is
# built there.

# Installing: each program goes to bin/ with its manual page doc/PROGRAM.1 in man1/. A further
# program is installed by one more labeldesk_install_program(...) line below.
# Manual pages and the changelog are installed compressed as Debian has them, with gzip -9n: no
# name or time in the header, so the same page always makes the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(labeldesk_gzip source result)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/doc/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/doc/${name}
                     COMMAND ${GZIP_PROGRAM} -9nf ${CMAKE_BINARY_DIR}/doc/${name}
                     DEPENDS ${source} VERBATIM)
  add_custom_target(gzip-${name} ALL DEPENDS ${compressed})
  set(${result} ${compressed} PARENT_SCOPE)
endfunction()
function(labeldesk_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  labeldesk_gzip(${CMAKE_CURRENT_SOURCE_DIR}/doc/${target}.1 page)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
labeldesk_install_program(labeldesk)
labeldesk_install_program(labeldesk-csv)
labeldesk_install_program(labeldesk-sheet)
install(TARGETS labeldesk_cups LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/labeldesk)
# A version without a Debian revision makes a native package, whose changelog is changelog.gz.
labeldesk_gzip(${CMAKE_CURRENT_SOURCE_DIR}/doc/debian/changelog changelog)
install(FILES ${changelog} doc/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: what it depends on is read off the installed binaries by dpkg-shlibdeps,
# so it follows the libraries the build actually links. It holds whatever is installed above.
# cpack's own dpkg-shlibdeps step also gives the package scripts that run ldconfig, for any shared
# object under /usr/lib; the CUPS module there is private, loaded by its path, and not for the
# linker, so that step is off and scripts/prepare-package.cmake runs dpkg-shlibdeps instead.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME labeldesk)
set(CPACK_PACKAGE_VENDOR labeldesk)
set(CPACK_PACKAGE_CONTACT
    "labeldesk maintainers <maintainers@users.noreply.c-seed-5dce4032.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps a file of printable labels and prints them")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
     "labeldesk keeps a file of labels, each with a code, a sort key and five lines"
     "of text, in a full-screen 80 x 25 colour form worked with single keys. Labels"
     "are added, edited, deleted, found by their code and printed, one label a"
     "number of times or every label of a sort key: as plain text to a file, to a"
     "printer device such as /dev/usb/lp0 or to a CUPS queue, or as PDF on sheets"
     "and rolls of labels."
     ""
     "labeldesk-sheet draws the labels of a data file as a PDF of a sheet of labels"
     "(A4 or US Letter, a label product of glabels-data by brand and part number,"
     "or a layout of its own) or of a roll, each label's code as a Code 128, QR or"
     "Data Matrix barcode where asked, and prints it to a CUPS queue on the queue's"
     "own media inside its margins; the form prints on sheets and rolls through it."
     "labeldesk-csv moves labels between a data file and CSV text for spreadsheets,"
     "and makes labels of any table, such as an address list, by templates.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/prepare-package.cmake)
# The font labeldesk-sheet falls back on where fontconfig offers no other monospaced one.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# Printing to a CUPS queue needs a CUPS server, this machine's or one elsewhere; sheets of CJK
# labels need a CJK font.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups, fonts-wqy-microhei")
# The label products labeldesk-sheet looks up by brand and part number are glabels-data's; the
# built-in layouts work without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS glabels-data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
