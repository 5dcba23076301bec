# gavrol_export: the analysis files (CSV, JSON Lines, SPSS .sav, Stata .dta)
# and their codebooks, from one column model.
#   libreadstat (Debian libreadstat-dev): SPSS and Stata files.
#   nlohmann-json (Debian nlohmann-json3-dev): JSON Lines, header-only.
#   OpenSSL's libcrypto (Debian libssl-dev): the input file's SHA-256.
find_path(GAVROL_READSTAT_INCLUDE_DIR readstat.h REQUIRED)
find_library(GAVROL_READSTAT_LIBRARY NAMES readstat REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

gavrol_layer(gavrol_export export gavrol_core)
target_include_directories(gavrol_export SYSTEM PUBLIC ${GAVROL_READSTAT_INCLUDE_DIR})
target_link_libraries(gavrol_export PUBLIC ${GAVROL_READSTAT_LIBRARY}
                      PRIVATE nlohmann_json::nlohmann_json OpenSSL::Crypto)
