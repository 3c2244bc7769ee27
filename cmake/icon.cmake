# SPDX-License-Identifier: GPL-3.0-or-later
# The application icon: cmake/make_icon.cpp draws it with cairo at build
# time into generated/brellvane.png (installed under the icon name
# "brellvane") and generated/icon_data.h (the same bytes as icon_data::PNG,
# for the window icon and the About panel).
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)

add_executable(make_icon ${CMAKE_SOURCE_DIR}/cmake/make_icon.cpp)
target_compile_options(make_icon PRIVATE ${BRELLVANE_WARNINGS})
target_link_libraries(make_icon PRIVATE PkgConfig::CAIRO)

set(BRELLVANE_ICON_PNG ${CMAKE_BINARY_DIR}/generated/brellvane.png)
set(BRELLVANE_ICON_HEADER ${CMAKE_BINARY_DIR}/generated/icon_data.h)
add_custom_command(
  OUTPUT ${BRELLVANE_ICON_PNG} ${BRELLVANE_ICON_HEADER}
  COMMAND make_icon ${BRELLVANE_ICON_PNG} ${BRELLVANE_ICON_HEADER}
  DEPENDS make_icon
  COMMENT "Drawing the application icon"
  VERBATIM)
add_custom_target(brellvane_icon DEPENDS ${BRELLVANE_ICON_PNG} ${BRELLVANE_ICON_HEADER})
add_dependencies(brellvane_app brellvane_icon)
target_sources(brellvane_app PRIVATE ${BRELLVANE_ICON_HEADER})
