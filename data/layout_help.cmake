# Lays out the user guide into ${HELP_DEST}: every page gets the shared style
# sheet and navigation bar written into it, so a page needs no other file to show
# as it should. Used for dist/ and for the installed copy.
file(READ ${DATA}/help/help.css HELP_STYLE)
file(READ ${DATA}/help/nav.htm HELP_NAV)
file(REMOVE_RECURSE ${HELP_DEST})
file(GLOB HELP_PAGES ${DATA}/help/*.htm)
list(FILTER HELP_PAGES EXCLUDE REGEX "/nav\\.htm$")
foreach(page ${HELP_PAGES})
  get_filename_component(name ${page} NAME)
  configure_file(${page} ${HELP_DEST}/${name} @ONLY)
endforeach()
