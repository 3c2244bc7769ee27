# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where a desktop expects it, and the Debian
# package `cpack -G DEB` makes of the same files.
include(GNUInstallDirs)

string(REPLACE "&" "&amp;" BRELLVANE_COMPANY_XML "${BRELLVANE_COMPANY}")
# The desktop entry and the metainfo, with the values of the build filled in
# and still in English; the changelog and the manual page read the releases
# from this metainfo.
set(BRELLVANE_TEMPLATE_DIR ${CMAKE_BINARY_DIR}/generated/template)
set(BRELLVANE_METAINFO_TEMPLATE ${BRELLVANE_TEMPLATE_DIR}/${BRELLVANE_APP_ID}.metainfo.xml)
set(BRELLVANE_DESKTOP_TEMPLATE ${BRELLVANE_TEMPLATE_DIR}/${BRELLVANE_APP_ID}.desktop)
configure_file(${CMAKE_SOURCE_DIR}/data/brellvane.metainfo.xml.in ${BRELLVANE_METAINFO_TEMPLATE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/brellvane.desktop.in ${BRELLVANE_DESKTOP_TEMPLATE} @ONLY)

# Their translations come from the PO files, as msgfmt merges them: it reads
# the languages from a LINGUAS file beside copies of the PO files (English
# is the text itself).
find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)
set(BRELLVANE_MERGE_PO_DIR ${CMAKE_BINARY_DIR}/generated/po)
set(linguas "")
set(merge_po_files "")
foreach(po ${BRELLVANE_PO_FILES})
  get_filename_component(code ${po} NAME_WE)
  if(NOT code STREQUAL "en")
    string(APPEND linguas "${code}\n")
    configure_file(${po} ${BRELLVANE_MERGE_PO_DIR}/${code}.po COPYONLY)
    list(APPEND merge_po_files ${BRELLVANE_MERGE_PO_DIR}/${code}.po)
  endif()
endforeach()
file(WRITE ${BRELLVANE_MERGE_PO_DIR}/LINGUAS.new "${linguas}")
configure_file(${BRELLVANE_MERGE_PO_DIR}/LINGUAS.new ${BRELLVANE_MERGE_PO_DIR}/LINGUAS COPYONLY)

# The desktop entry, its icons and the metainfo are named by the application id.
set(BRELLVANE_DESKTOP ${CMAKE_BINARY_DIR}/generated/${BRELLVANE_APP_ID}.desktop)
set(BRELLVANE_METAINFO ${CMAKE_BINARY_DIR}/generated/${BRELLVANE_APP_ID}.metainfo.xml)
add_custom_command(
  OUTPUT ${BRELLVANE_DESKTOP}
  COMMAND ${MSGFMT_EXECUTABLE} --desktop --template=${BRELLVANE_DESKTOP_TEMPLATE} -d ${BRELLVANE_MERGE_PO_DIR}
          -o ${BRELLVANE_DESKTOP}
  DEPENDS ${BRELLVANE_DESKTOP_TEMPLATE} ${merge_po_files} ${BRELLVANE_MERGE_PO_DIR}/LINGUAS
  COMMENT "Translating the desktop entry"
  VERBATIM)
add_custom_command(
  OUTPUT ${BRELLVANE_METAINFO}
  COMMAND ${MSGFMT_EXECUTABLE} --xml --template=${BRELLVANE_METAINFO_TEMPLATE} -d ${BRELLVANE_MERGE_PO_DIR}
          -o ${BRELLVANE_METAINFO}
  DEPENDS ${BRELLVANE_METAINFO_TEMPLATE} ${merge_po_files} ${BRELLVANE_MERGE_PO_DIR}/LINGUAS
  COMMENT "Translating the metainfo"
  VERBATIM)
add_custom_target(brellvane_desktop_files ALL DEPENDS ${BRELLVANE_DESKTOP} ${BRELLVANE_METAINFO})

install(TARGETS brellvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${BRELLVANE_DESKTOP} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${BRELLVANE_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${BRELLVANE_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The form of `brellvane --list --json`, for the scripts that read it.
install(FILES ${CMAKE_SOURCE_DIR}/data/brellvane-list.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/brellvane)

# Completions for bash, zsh and fish, where each shell looks for them.
install(FILES ${CMAKE_SOURCE_DIR}/data/completions/brellvane.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME brellvane)
install(FILES ${CMAKE_SOURCE_DIR}/data/completions/_brellvane DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CMAKE_SOURCE_DIR}/data/completions/brellvane.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# The weekly clean, a systemd user service and its timer. Installing them
# enables nothing: the timer runs only once the user enables it. The service
# names the program where this installation puts it, which is known only at
# install time (`cmake --install --prefix`, cpack).
set(BRELLVANE_CLEAN_SERVICE ${CMAKE_BINARY_DIR}/generated/installed/brellvane-clean.service)
install(CODE "
  file(READ \"${CMAKE_SOURCE_DIR}/data/brellvane-clean.service.in\" unit)
  string(REPLACE \"@BRELLVANE_PROGRAM@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/brellvane\" unit \"\${unit}\")
  file(WRITE \"${BRELLVANE_CLEAN_SERVICE}\" \"\${unit}\")")
install(FILES ${BRELLVANE_CLEAN_SERVICE} ${CMAKE_SOURCE_DIR}/data/brellvane-clean.timer
        DESTINATION lib/systemd/user)

# The manual page, from its scdoc source.
find_program(SCDOC_EXECUTABLE scdoc REQUIRED)
configure_file(${CMAKE_SOURCE_DIR}/data/brellvane.1.scd ${CMAKE_BINARY_DIR}/generated/brellvane.1.scd @ONLY)
set(BRELLVANE_MAN ${CMAKE_BINARY_DIR}/generated/brellvane.1)
add_custom_command(
  OUTPUT ${BRELLVANE_MAN} ${BRELLVANE_MAN}.gz
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/gen_man.py ${SCDOC_EXECUTABLE}
          ${CMAKE_BINARY_DIR}/generated/brellvane.1.scd ${BRELLVANE_METAINFO_TEMPLATE} ${BRELLVANE_MAN}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/gen_man.py ${CMAKE_BINARY_DIR}/generated/brellvane.1.scd
          ${BRELLVANE_METAINFO_TEMPLATE}
  COMMENT "Writing the manual page"
  VERBATIM)
add_custom_target(brellvane_man ALL DEPENDS ${BRELLVANE_MAN} ${BRELLVANE_MAN}.gz)
install(FILES ${BRELLVANE_MAN}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence in Debian's machine-readable form, and the Debian changelog
# written from the metainfo's releases.
set(BRELLVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/brellvane)
configure_file(${CMAKE_SOURCE_DIR}/data/copyright.in ${CMAKE_BINARY_DIR}/generated/copyright @ONLY)
set(BRELLVANE_CHANGELOG ${CMAKE_BINARY_DIR}/generated/changelog.gz)
add_custom_command(
  OUTPUT ${BRELLVANE_CHANGELOG}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/gen_changelog.py ${BRELLVANE_METAINFO_TEMPLATE}
          "${BRELLVANE_COMPANY} <${BRELLVANE_CONTACT_EMAIL}>" ${BRELLVANE_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/gen_changelog.py ${BRELLVANE_METAINFO_TEMPLATE}
  COMMENT "Writing the Debian changelog"
  VERBATIM)
add_custom_target(brellvane_changelog ALL DEPENDS ${BRELLVANE_CHANGELOG})
install(FILES ${CMAKE_BINARY_DIR}/generated/copyright ${BRELLVANE_CHANGELOG} DESTINATION ${BRELLVANE_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brellvane)
set(CPACK_PACKAGE_VENDOR "${BRELLVANE_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${BRELLVANE_COMPANY} <${BRELLVANE_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finds and removes the disk space developer tools leave behind")
set(CPACK_PACKAGE_DESCRIPTION "\
Brellvane measures package-manager caches, SDK components, toolchains, IDE
caches, container storage, logs and the dependency and build folders of
projects, shows them grouped by area with sizes, ages and safety levels, and
deletes what the user selects, through a guard that refuses system folders,
the home's own folders and mount points.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BRELLVANE_WEBSITE}")
# The libraries the program links (GTK 3 and what it needs) as dpkg-shlibdeps
# finds them; the programs it starts are optional: without xdg-open no link
# opens, without zenity no crash report is offered for mailing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, zenity")
include(CPack)
