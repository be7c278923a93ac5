# The browser build, configured with emcmake: the game as zentharax.js and
# zentharax.wasm, its data files in zentharax.data, the page, its icons and
# its service worker, all in page/ of the build directory and nothing else
# there, ready for any static web host.

# One blocking loop as on the desktop: ASYNCIFY turns every emscripten_sleep
# into a return to the browser. The stack it saves across a sleep runs deep
# (the main loop, the screens, the platform's virtual calls).
# The page starts main itself, on the player's first key, as an async ccall
# whose promise gives main's status. The runtime is never exited: with
# EXIT_RUNTIME this emcc's SDL audio ends the program at the first wake from
# a sleep.
set(ZX_WEB_RUNTIME_OPTIONS -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sENVIRONMENT=web)
# The heap grows as far as wasm reaches, so that any replay a player may
# keep (up to 1 GB) loads; an allocation that still fails stops the game
# with a message the page shows.
set(ZX_WEB_LINK_OPTIONS
  ${ZX_WEB_RUNTIME_OPTIONS} -sINVOKE_RUN=0
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sABORTING_MALLOC=1
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_zx_hall_of_fame','_zx_merge_hall_of_fame','_zx_keep_game_in_play','_zx_drop_kept','_zx_live_line','_zx_live_end','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','FS','allocateUTF8','setValue','UTF8ToString']"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data/des.txt@/des.txt"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data/charset.txt@/charset.txt")

target_compile_options(zentharax_core PUBLIC "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/web_bit_cast.h")

set(ZX_WEB_PAGE ${CMAKE_BINARY_DIR}/page)
add_executable(zentharax src/app/main.cpp src/app/web_hall_of_fame.cpp src/app/web_live.cpp src/app/web_live_play.cpp
  src/platform/web_platform.cpp src/platform/sdl_platform.cpp)
set_target_properties(zentharax PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZX_WEB_PAGE})
target_link_libraries(zentharax PRIVATE zentharax_core)
target_link_options(zentharax PRIVATE ${ZX_WEB_LINK_OPTIONS})
# The page hands a live game's lines to --watch-live (src/app/web_live.cpp).
target_compile_definitions(zentharax PRIVATE ZX_WATCH_LIVE=1)
# --live hands each game's lines to the page, which sends them (src/app/web_live_play.cpp).
target_compile_definitions(zentharax PRIVATE ZX_PLAY_LIVE=1)
set_property(TARGET zentharax APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/data/des.txt ${CMAKE_SOURCE_DIR}/data/charset.txt)

# The page's own files beside the game, and the icons in the sizes the
# page, the browser and a phone's home screen ask for.
set(ZX_WEB_PAGE_COPIES "")
foreach(file index.html layout.css layout.js touch.js offline.js manifest.webmanifest)
  configure_file(web/${file} ${ZX_WEB_PAGE}/${file} COPYONLY)
  list(APPEND ZX_WEB_PAGE_COPIES ${ZX_WEB_PAGE}/${file})
endforeach()
foreach(size 16 32)
  configure_file(data/icons/hicolor/${size}x${size}/apps/zentharax.png ${ZX_WEB_PAGE}/icon-${size}.png COPYONLY)
  list(APPEND ZX_WEB_PAGE_COPIES ${ZX_WEB_PAGE}/icon-${size}.png)
endforeach()
foreach(size 192 512)
  configure_file(data/icons/web/icon-${size}.png ${ZX_WEB_PAGE}/icon-${size}.png COPYONLY)
  list(APPEND ZX_WEB_PAGE_COPIES ${ZX_WEB_PAGE}/icon-${size}.png)
endforeach()

# The page whole, with its service worker written last, over every file the
# game and the page are made of (script/web builds this).
add_custom_command(OUTPUT ${ZX_WEB_PAGE}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -DPAGE=${ZX_WEB_PAGE} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/service-worker.js
    -P ${CMAKE_SOURCE_DIR}/cmake/web_service_worker.cmake
  DEPENDS zentharax ${ZX_WEB_PAGE_COPIES} ${CMAKE_SOURCE_DIR}/web/service-worker.js
    ${CMAKE_SOURCE_DIR}/cmake/web_service_worker.cmake
  COMMENT "The page's service worker")
add_custom_target(web_page ALL DEPENDS ${ZX_WEB_PAGE}/service-worker.js)

# The present benchmark (bench/web): the web platform alone, presenting 600
# frames. Not built by default; script/bench builds and runs it.
add_executable(present_bench EXCLUDE_FROM_ALL bench/web/present_bench.cpp src/platform/web_platform.cpp
  src/platform/sdl_platform.cpp)
target_link_libraries(present_bench PRIVATE zentharax_core)
target_link_options(present_bench PRIVATE ${ZX_WEB_RUNTIME_OPTIONS})
configure_file(bench/web/present_bench.html ${CMAKE_BINARY_DIR}/present_bench.html COPYONLY)
