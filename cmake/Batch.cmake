# gavrol-batch: the program's calculations for whole studies, without its
# screen. The library gavrol_batch holds everything but main(), so that the
# tests drive the same code in-process.
#   CLI11 (Debian libcli11-dev): the command line, header-only.
#   libcsv (Debian libcsv-dev): the CSV reading; linked statically, so the
#   installed program needs no library beyond the main program's.
find_package(CLI11 CONFIG QUIET)
if(NOT CLI11_FOUND)
  gavrol_missing("CLI11, for gavrol-batch's command line," libcli11-dev)
endif()
find_path(GAVROL_CSV_INCLUDE_DIR csv.h)
find_library(GAVROL_CSV_LIBRARY NAMES libcsv.a csv)
if(NOT GAVROL_CSV_INCLUDE_DIR OR NOT GAVROL_CSV_LIBRARY)
  gavrol_missing("libcsv, for gavrol-batch's CSV reading," libcsv-dev)
endif()

file(GLOB _batch_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/batch/*.cpp)
list(REMOVE_ITEM _batch_src ${CMAKE_SOURCE_DIR}/src/batch/main.cpp)
add_library(gavrol_batch STATIC ${_batch_src})
target_include_directories(gavrol_batch PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_include_directories(gavrol_batch SYSTEM PRIVATE ${GAVROL_CSV_INCLUDE_DIR})
target_link_libraries(gavrol_batch
  PUBLIC gavrol_form90 gavrol_weekly gavrol_calc
  PRIVATE CLI11::CLI11 ${GAVROL_CSV_LIBRARY})
# The outcome measures of the research side.
target_link_libraries(gavrol_batch PUBLIC gavrol_outcomes)
# The analysis files and the pictures.
target_link_libraries(gavrol_batch PUBLIC gavrol_export gavrol_charts)

# The version every output names, and where the installed SETUP.DAT lies
# when the program finds none beside itself.
include(GNUInstallDirs)
target_compile_definitions(gavrol_batch PRIVATE
  GAVROL_VERSION="${PROJECT_VERSION}"
  GAVROL_INSTALLED_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/gavrol")

add_executable(gavrol-batch ${CMAKE_SOURCE_DIR}/src/batch/main.cpp)
target_link_libraries(gavrol-batch PRIVATE gavrol_batch)
set_target_properties(gavrol-batch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The BAC equations of the research side (gavrol-batch bac, --bac-models).
target_link_libraries(gavrol_batch PUBLIC gavrol_outcomes)
