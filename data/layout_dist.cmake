# Lays out the program folder: both programs, the page assets and, unless the
# user already has them, the shipped database and settings file.
file(MAKE_DIRECTORY ${DIST})
file(COPY ${CLIENT} ${COLLECTOR} DESTINATION ${DIST})
file(COPY ${DATA}/image DESTINATION ${DIST})
if(NOT EXISTS ${DIST}/news.mdb)
  file(COPY ${BUILT_DB} DESTINATION ${DIST})
endif()
if(NOT EXISTS ${DIST}/news.ini)
  file(COPY ${DATA}/news.ini DESTINATION ${DIST})
endif()
# The user guide.
set(HELP_DEST ${DIST}/help)
include(${DATA}/layout_help.cmake)
