# gavrol_charts: the pictures of a study's results (the week's BAC profile,
# the calendar heat map, the distributions, the report pages), drawn once
# with cairo (Debian libcairo2-dev) for SVG, PNG and PDF. The text is set in
# DejaVu Sans (Debian fonts-dejavu-core).
find_package(PkgConfig REQUIRED)
pkg_check_modules(GAVROL_CAIRO REQUIRED IMPORTED_TARGET cairo cairo-svg cairo-pdf cairo-png
                  fontconfig)

gavrol_layer(gavrol_charts charts gavrol_core)
target_link_libraries(gavrol_charts PUBLIC PkgConfig::GAVROL_CAIRO)
