# gavrol_charts: the pictures of a study's results (the week's BAC profile,
# the calendar heat map, the distributions, the report pages), drawn once
# with cairo (Debian libcairo2-dev) for SVG, PNG and PDF. The text is set in
# DejaVu Sans (Debian fonts-dejavu-core). The PNG files are written by libpng
# (Debian libpng-dev, which cairo's own development package brings).
find_package(PkgConfig REQUIRED)
pkg_check_modules(GAVROL_CAIRO REQUIRED IMPORTED_TARGET cairo cairo-svg cairo-pdf cairo-png
                  fontconfig libpng16)

gavrol_layer(gavrol_charts charts gavrol_core)
target_link_libraries(gavrol_charts PUBLIC PkgConfig::GAVROL_CAIRO)

# `cmake --build build --target pictures` regenerates the README's chart and
# report page (docs/pictures/) with gavrol-batch itself. Not part of ALL. The
# batch program is defined after this file is read, so the target waits for
# the end of the configuration.
function(_gavrol_pictures_target)
  if(TARGET gavrol-batch)
    add_custom_target(pictures
      COMMAND ${CMAKE_COMMAND} -DBATCH=$<TARGET_FILE:gavrol-batch>
              -DSETUP=${GAVROL_SYSTEM_DIR}/SETUP.DAT -DEXAMPLES=${CMAKE_SOURCE_DIR}/docs/examples
              -DOUT=${CMAKE_SOURCE_DIR}/docs/pictures -DWORK=${CMAKE_BINARY_DIR}/pictures
              -P ${CMAKE_SOURCE_DIR}/cmake/MakePictures.cmake
      DEPENDS gavrol-batch system_files
      COMMENT "Drawing docs/pictures/ with gavrol-batch"
      VERBATIM)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _gavrol_pictures_target)

# The README's chart and report page, and the example studies they were
# drawn from, go with the README.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/pictures ${CMAKE_SOURCE_DIR}/docs/examples
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
