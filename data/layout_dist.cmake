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
# The user guide: every page gets the shared style sheet and navigation bar
# written into it, so a page needs no other file to show as it should.
file(READ ${DATA}/help/help.css HELP_STYLE)
file(READ ${DATA}/help/nav.htm HELP_NAV)
file(REMOVE_RECURSE ${DIST}/help)
file(GLOB HELP_PAGES ${DATA}/help/*.htm)
list(FILTER HELP_PAGES EXCLUDE REGEX "/nav\\.htm$")
foreach(page ${HELP_PAGES})
  get_filename_component(name ${page} NAME)
  configure_file(${page} ${DIST}/help/${name} @ONLY)
endforeach()
