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
# The analysis files; the pictures and the SPSS and Stata writers are the
# module's (below).
target_link_libraries(gavrol_batch PUBLIC gavrol_export)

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

# gavrol-batch-media.so: the pictures, the report pages and the SPSS and
# Stata writers, with cairo and libreadstat and all they bring; and
# gavrol-batch-digest.so: the SHA-256 of a codebook's input, with libcrypto.
# Private modules that gavrol-batch loads (dlopen) only for a run that needs
# them; see src/batch/media.h. They are built beside the program, where the
# program looks first, and installed in GAVROL_MODULE_DIR (below), which the
# program finds from its own directory by the relative path fixed here.
# Each exports its two entry points and nothing else.
set(GAVROL_BATCH_MODULES gavrol_batch_media gavrol_batch_digest)
function(_gavrol_batch_module target file source)
  add_library(${target} MODULE ${CMAKE_SOURCE_DIR}/src/batch/media/${source})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${file} PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/batch/media/module.map)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/batch/media/module.map)
  if(NOT GAVROL_SANITIZE)
    # Every symbol the module uses is resolved when it is linked, not first
    # met when a run loads it.
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  target_compile_definitions(${target} PRIVATE GAVROL_MEDIA_BUILD="${GAVROL_MEDIA_BUILD}")
  # For the tests, which are read before this file.
  set_target_properties(${target} PROPERTIES GAVROL_BUILD_TOKEN "${GAVROL_MEDIA_BUILD}")
  # Building the program builds its modules.
  add_dependencies(gavrol-batch ${target})
endfunction()

# The build token both sides are compiled with: a module whose interface,
# version, compiler or build differs from the program's is refused. The
# headers that cross between them are read at configuration, and read again
# when one changes.
set(_media_seam "${PROJECT_VERSION} ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}"
                " ${CMAKE_BUILD_TYPE} sanitize=${GAVROL_SANITIZE}")
foreach(_header batch/media.h batch/pictures.h charts/figure_values.h export/table.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${_header})
  file(READ ${CMAKE_SOURCE_DIR}/src/${_header} _text)
  string(APPEND _media_seam "${_text}")
endforeach()
string(SHA256 _media_hash "${_media_seam}")
string(SUBSTRING ${_media_hash} 0 16 _media_hash)
set(GAVROL_MEDIA_BUILD "${PROJECT_VERSION}-${_media_hash}")
# The modules' private directory: on a multiarch system the architecture's
# library directory's, as Debian keeps a package's private objects
# (/usr/lib/x86_64-linux-gnu/gavrol), whatever the prefix; then the package
# needs no ldconfig call, which only the shared directories want.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "${CMAKE_LIBRARY_ARCHITECTURE}")
  set(GAVROL_MODULE_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/gavrol)
else()
  set(GAVROL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/gavrol)
endif()
file(RELATIVE_PATH GAVROL_MEDIA_RELATIVE_DIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${GAVROL_MODULE_DIR})
_gavrol_batch_module(gavrol_batch_media gavrol-batch-media media_module.cpp
                     gavrol_charts gavrol_export_statistics)
_gavrol_batch_module(gavrol_batch_digest gavrol-batch-digest digest_module.cpp
                     gavrol_export_digest)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/batch/media_loader.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS GAVROL_MEDIA_BUILD="${GAVROL_MEDIA_BUILD}"
                      GAVROL_MEDIA_INSTALLED_DIR="${GAVROL_MEDIA_RELATIVE_DIR}")
