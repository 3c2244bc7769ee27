# SPDX-License-Identifier: GPL-3.0-or-later
# The translation table: cmake/gen_i18n_data.py turns po/*.po into
# generated/i18n_data.h before brellvane_core compiles. Editing a PO file
# regenerates it; a PO file that is missing a key, has an extra or empty one,
# lacks a plural form, or changes a translation's printf directives stops the
# build. A test compares the template with what xgettext extracts from src/.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB BRELLVANE_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(BRELLVANE_I18N_HEADER ${CMAKE_BINARY_DIR}/generated/i18n_data.h)

add_custom_command(
  OUTPUT ${BRELLVANE_I18N_HEADER}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/gen_i18n_data.py
          ${CMAKE_SOURCE_DIR}/po ${BRELLVANE_I18N_HEADER}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/gen_i18n_data.py
          ${CMAKE_SOURCE_DIR}/po/brellvane.pot
          ${CMAKE_SOURCE_DIR}/po/languages.tsv
          ${BRELLVANE_PO_FILES}
  COMMENT "Generating i18n_data.h from the PO files"
  VERBATIM)
add_custom_target(brellvane_i18n_data DEPENDS ${BRELLVANE_I18N_HEADER})
add_dependencies(brellvane_core brellvane_i18n_data)
target_sources(brellvane_core PRIVATE ${BRELLVANE_I18N_HEADER})

if(BRELLVANE_TESTS AND BRELLVANE_UI)
  enable_testing()
  find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)
  foreach(po ${BRELLVANE_PO_FILES})
    get_filename_component(code ${po} NAME_WE)
    add_test(NAME po_msgfmt_check_${code}
             COMMAND ${MSGFMT_EXECUTABLE} --check -o /dev/null ${po})
    set_tests_properties(po_msgfmt_check_${code} PROPERTIES LABELS unit)
  endforeach()
  add_test(NAME i18n_generator_checks
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/gen_i18n_data_test.py)
  set_tests_properties(i18n_generator_checks PROPERTIES LABELS unit)
  find_program(XGETTEXT_EXECUTABLE xgettext REQUIRED)
  add_test(NAME po_template_matches_sources
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/check_template.py ${CMAKE_SOURCE_DIR}
                   ${XGETTEXT_EXECUTABLE})
  add_test(NAME po_template_check_checks
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/check_template_test.py)
  set_tests_properties(po_template_matches_sources po_template_check_checks PROPERTIES LABELS unit)
endif()
