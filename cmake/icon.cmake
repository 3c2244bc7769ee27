# SPDX-License-Identifier: GPL-3.0-or-later
# The application icon: cmake/make_icon.cpp draws it with cairo at build
# time into generated/icons/ in the layout of the hicolor theme (PNGs from
# 16 to 512 pixels, a scalable SVG and a symbolic one), named by the
# application id, and into generated/icon_data.h (the 128-pixel PNG as
# icon_data::PNG, for the window icon and the About panel).
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-svg)

add_executable(make_icon ${CMAKE_SOURCE_DIR}/cmake/make_icon.cpp)
target_compile_options(make_icon PRIVATE ${BRELLVANE_WARNINGS})
target_link_libraries(make_icon PRIVATE PkgConfig::CAIRO)

set(BRELLVANE_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icons)
set(BRELLVANE_ICON_FILES
  ${BRELLVANE_ICON_DIR}/scalable/apps/${BRELLVANE_APP_ID}.svg
  ${BRELLVANE_ICON_DIR}/symbolic/apps/${BRELLVANE_APP_ID}-symbolic.svg)
foreach(size 16 24 32 48 64 128 256 512)
  list(APPEND BRELLVANE_ICON_FILES ${BRELLVANE_ICON_DIR}/${size}x${size}/apps/${BRELLVANE_APP_ID}.png)
endforeach()
set(BRELLVANE_ICON_HEADER ${CMAKE_BINARY_DIR}/generated/icon_data.h)
add_custom_command(
  OUTPUT ${BRELLVANE_ICON_FILES} ${BRELLVANE_ICON_HEADER}
  COMMAND make_icon ${BRELLVANE_ICON_DIR} ${BRELLVANE_ICON_HEADER} ${BRELLVANE_APP_ID}
  DEPENDS make_icon
  COMMENT "Drawing the application icon"
  VERBATIM)
add_custom_target(brellvane_icon DEPENDS ${BRELLVANE_ICON_FILES} ${BRELLVANE_ICON_HEADER})
add_dependencies(brellvane_app brellvane_icon)
target_sources(brellvane_app PRIVATE ${BRELLVANE_ICON_HEADER})
