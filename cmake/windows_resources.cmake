# The resources of each Windows program (tools/windows): the game's icon,
# made from its own pictures in data/icons, version information and the
# manifest. Included by CMakeLists.txt for a Windows build.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ZX_ICO ${CMAKE_BINARY_DIR}/zentharax.ico)
file(GLOB ZX_ICON_PNGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/icons/hicolor/*/apps/zentharax.png)
add_custom_command(OUTPUT ${ZX_ICO}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/windows/make_ico.py
    ${CMAKE_SOURCE_DIR}/data/icons/hicolor ${ZX_ICO}
  DEPENDS ${ZX_ICON_PNGS} ${CMAKE_SOURCE_DIR}/tools/windows/make_ico.py
  COMMENT "Windows icon from data/icons")
add_custom_target(zentharax_ico DEPENDS ${ZX_ICO})

# zx_windows_resources(TARGET DESCRIPTION): the resources compiled on their
# own (an object library, so none of the C++ definitions reach windres) and
# linked into TARGET.
function(zx_windows_resources target description)
  set(ZX_RC_NAME ${target})
  set(ZX_RC_FILE ${target}.exe)
  set(ZX_RC_DESCRIPTION ${description})
  set(ZX_RC_ICON ${ZX_ICO})
  set(ZX_RC_MANIFEST ${CMAKE_SOURCE_DIR}/tools/windows/zentharax.manifest)
  set(rc ${CMAKE_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/tools/windows/resources.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ZX_ICO};${ZX_RC_MANIFEST}")
  add_library(${target}_resources OBJECT ${rc})
  add_dependencies(${target}_resources zentharax_ico)
  target_link_libraries(${target} PRIVATE ${target}_resources)
endfunction()

zx_windows_resources(zentharax "ZENTHARAX")
zx_windows_resources(zentharax-sim "ZENTHARAX simulator")
