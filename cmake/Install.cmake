# Installing the system like any other program, and its Debian package:
#   bin/gavrol                 the program
#   share/gavrol/              the files installed with the system, which
#                              `gavrol --init DIR` copies into a user's own
#                              system directory
#   bin/gavrol-batch           the batch scorer
#   lib/<arch>/gavrol/         its modules gavrol-batch-media.so (pictures,
#                              SPSS and Stata files) and gavrol-batch-digest.so
#                              (SHA-256)
#   share/man/man1/            the manual pages gavrol.1.gz and gavrol-batch.1.gz
#   share/doc/gavrol/          the README, docs/*.md and the screenshots
#                              (docs/screenshots/), the copyright file (the
#                              licence) and changelog.Debian.gz
# `cmake --install build` installs under CMAKE_INSTALL_PREFIX;
# `cpack --config build/CPackConfig.cmake` (from build/) builds the .deb.
include(GNUInstallDirs)

install(TARGETS gavrol RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The share directory the program falls back on when it cannot find its
# files beside its bin/ directory.
target_compile_definitions(gavrol_app
  PRIVATE GAVROL_INSTALLED_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/gavrol")

install(FILES ${GAVROL_SYSTEM_DIR}/SETUP.DAT ${GAVROL_SYSTEM_DIR}/ALCONT.DAT
              ${GAVROL_SYSTEM_DIR}/info.bac ${GAVROL_SYSTEM_DIR}/prose.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gavrol)

# The texts that name the contact: the sources give the default contact,
# which the copies built here replace with the configured one. They are
# read again when a source changes.
function(_gavrol_contact_copy source target)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} _text)
  string(REPLACE "${GAVROL_DEFAULT_CONTACT_NAME} <${GAVROL_DEFAULT_CONTACT_EMAIL}>"
                 "${GAVROL_CONTACT_NAME} <${GAVROL_CONTACT_EMAIL}>" _text "${_text}")
  string(REPLACE "${GAVROL_DEFAULT_CONTACT_EMAIL}" "${GAVROL_CONTACT_EMAIL}" _text "${_text}")
  file(WRITE ${target}.new "${_text}")
  file(COPY_FILE ${target}.new ${target} ONLY_IF_DIFFERENT)
  file(REMOVE ${target}.new)
endfunction()

set(_docs ${CMAKE_BINARY_DIR}/docs)
_gavrol_contact_copy(${CMAKE_SOURCE_DIR}/README.md ${_docs}/README.md)
_gavrol_contact_copy(${CMAKE_SOURCE_DIR}/docs/gavrol.1 ${_docs}/gavrol.1)
_gavrol_contact_copy(${CMAKE_SOURCE_DIR}/docs/gavrol-batch.1 ${_docs}/gavrol-batch.1)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${_docs}/changelog.Debian @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${_docs}/copyright @ONLY)

# Debian keeps manual pages and changelogs compressed; -n leaves the name and
# the date out, so the package's bytes do not change from one build to the
# next.
find_program(GAVROL_GZIP gzip REQUIRED)
set(_compressed)
foreach(_name gavrol.1 gavrol-batch.1 changelog.Debian)
  add_custom_command(
    OUTPUT ${_docs}/${_name}.gz
    COMMAND ${GAVROL_GZIP} -9 -n -c ${_docs}/${_name} > ${_docs}/${_name}.gz
    DEPENDS ${_docs}/${_name}
    COMMENT "Compressing ${_name}")
  list(APPEND _compressed ${_docs}/${_name}.gz)
endforeach()
add_custom_target(manual_page ALL DEPENDS ${_compressed})
install(FILES ${_docs}/gavrol.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${_docs}/README.md ${_docs}/copyright ${_docs}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Beside the README as in the source tree, so that its pictures show and its
# links lead somewhere (gavrol-batch --help names docs/batch.md).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/screenshots DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.svg")
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME gavrol)
file(GLOB _doc_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${_doc_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The batch scorer, where it is built, is installed beside the program. Its
# target is defined after this file is read, so the check waits for the end
# of the configuration.
function(_gavrol_install_batch)
  if(TARGET gavrol-batch)
    install(TARGETS gavrol-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Its modules (pictures and statistics files; SHA-256), in a private
    # directory (no other program links them, so they have no SONAME), not
    # executable, as Debian keeps shared objects.
    install(TARGETS ${GAVROL_BATCH_MODULES} LIBRARY DESTINATION ${GAVROL_MODULE_DIR}
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    install(FILES ${CMAKE_BINARY_DIR}/docs/gavrol-batch.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _gavrol_install_batch)

# Screenshots for the README: the program's own screens, run on the
# in-memory console from key scripts and drawn as SVG. Not part of ALL:
# `cmake --build build --target screenshots` regenerates docs/screenshots/.
if(TARGET make_screenshots)
  target_link_libraries(make_screenshots PRIVATE gavrol_app)
  set_target_properties(make_screenshots PROPERTIES EXCLUDE_FROM_ALL TRUE)
  add_custom_target(screenshots
    COMMAND make_screenshots ${GAVROL_SYSTEM_DIR} ${CMAKE_SOURCE_DIR}/docs/screenshots
    DEPENDS make_screenshots system_files
    COMMENT "Drawing docs/screenshots/*.svg from the program's screens"
    VERBATIM)
endif()

# ---- The Debian package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gavrol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_VENDOR "${GAVROL_CONTACT_NAME}")
set(CPACK_PACKAGE_CONTACT "${GAVROL_CONTACT_NAME} <${GAVROL_CONTACT_EMAIL}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "text-mode calculation system for alcohol research and clinical assessment")
set(CPACK_PACKAGE_DESCRIPTION
    "Gavrol is a keyboard-driven, 80 x 25 text-mode program for alcohol research
and the clinical assessment of drinking. From what the user types it computes
standard drink units, blood alcohol (BAC) estimates and printed BAC tables,
quantity/frequency totals, Form 90 calendar summaries with the 90-day window
of heaviest drinking, and a weekly hourly BAC profile; it keeps a library of
beverages with their alcohol content and editable information tables.
Results go to the screen, to text files or to the printer (through lp).
Run `gavrol --init DIR` once to make your own system directory.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GAVROL_CONTACT_NAME} <${GAVROL_CONTACT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: what dpkg-shlibdeps finds the installed programs linked with
# (the C and C++ run-times, the terminfo library, and whatever gavrol-batch
# links), each with the version its symbols need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing goes to the system's spooler when there is one.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
# gavrol-batch's pictures and reports draw their text in DejaVu Sans; without
# it fontconfig substitutes whatever font is there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
