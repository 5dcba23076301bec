# cmake -DBATCH=... -DSETUP=... -DEXAMPLES=... -DOUT=... -DWORK=... -P MakePictures.cmake
# The README's pictures, made by gavrol-batch itself from the example studies
# in docs/examples/: one week's BAC profile (SVG) and the first page of a
# Form 90 client report (the PDF drawn as PNG by poppler-utils' pdftoppm).
# The studies are named as the examples directory names them, so the pictures
# hold no path of the machine that made them; SOURCE_DATE_EPOCH fixes the date the report's footer names, so that the
# files change only when the drawing does.
set(ENV{SOURCE_DATE_EPOCH} 1735689600)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${OUT})
execute_process(
  COMMAND ${BATCH} --setup ${SETUP} weekly weekly-study.csv -o ${WORK}/weekly.csv
          --plots ${WORK}/plots
  WORKING_DIRECTORY ${EXAMPLES}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gavrol-batch weekly failed (${status})")
endif()
file(COPY_FILE ${WORK}/plots/WK-0042.svg ${OUT}/weekly-profile.svg)
execute_process(
  COMMAND ${BATCH} --setup ${SETUP} report form90 form90-study.csv
          --missing-days-zero --out ${WORK}/report
  WORKING_DIRECTORY ${EXAMPLES}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gavrol-batch report failed (${status})")
endif()
find_program(PDFTOPPM pdftoppm REQUIRED)
execute_process(
  COMMAND ${PDFTOPPM} -png -r 80 -singlefile ${WORK}/report/FN-0042.pdf ${OUT}/form90-report
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pdftoppm failed (${status})")
endif()
