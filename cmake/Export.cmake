# gavrol_export: the analysis files (CSV, JSON Lines, SPSS .sav, Stata .dta)
# and their codebooks, from one column model.
#   libreadstat (Debian libreadstat-dev): SPSS and Stata files.
#   nlohmann-json (Debian nlohmann-json3-dev): JSON Lines, header-only.
#   OpenSSL's libcrypto (Debian libssl-dev): the input file's SHA-256.
find_path(GAVROL_READSTAT_INCLUDE_DIR readstat.h REQUIRED)
find_library(GAVROL_READSTAT_LIBRARY NAMES readstat REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

# The column model, the CSV and JSON Lines writers and the codebook.
gavrol_layer(gavrol_export export gavrol_core)
target_link_libraries(gavrol_export PRIVATE nlohmann_json::nlohmann_json)
# The SPSS and Stata writers, apart: whatever links them loads libreadstat
# (gavrol-batch does so only through its pictures and statistics-files module).
add_library(gavrol_export_statistics STATIC
            ${CMAKE_SOURCE_DIR}/src/export/statistics/statistics_writer.cpp)
target_include_directories(gavrol_export_statistics SYSTEM PUBLIC ${GAVROL_READSTAT_INCLUDE_DIR})
target_link_libraries(gavrol_export_statistics PUBLIC gavrol_export ${GAVROL_READSTAT_LIBRARY})
# The SHA-256 of the input, apart likewise: libcrypto is a large library to
# bind at every start (gavrol-batch loads it through its digest module).
add_library(gavrol_export_digest STATIC ${CMAKE_SOURCE_DIR}/src/export/digest/file_sha256.cpp)
target_link_libraries(gavrol_export_digest PUBLIC gavrol_export PRIVATE OpenSSL::Crypto)
