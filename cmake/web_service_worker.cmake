# Writes the page's service worker (cmake -P, with PAGE the built page's
# directory and TEMPLATE web/service-worker.js): the list of the page's
# files to keep offline and a version that is a digest of all of them, so
# that any change to any file is a new version.
file(GLOB names RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM names service-worker.js)
list(SORT names)
set(digests "")
set(ZX_PAGE_FILES "")
foreach(name ${names})
  file(SHA256 ${PAGE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  # The page is kept as the directory's address, where the page is asked for.
  if(name STREQUAL "index.html")
    set(name "./")
  endif()
  string(APPEND ZX_PAGE_FILES "'${name}', ")
endforeach()
string(SHA256 ZX_PAGE_VERSION "${digests}")
string(SUBSTRING ${ZX_PAGE_VERSION} 0 16 ZX_PAGE_VERSION)
string(REGEX REPLACE ", $" "" ZX_PAGE_FILES "${ZX_PAGE_FILES}")
configure_file(${TEMPLATE} ${PAGE}/service-worker.js @ONLY)
