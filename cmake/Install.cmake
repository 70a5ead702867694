# What `cmake --install` puts on a Linux system, and the Debian package of
# that same set (`cpack -G DEB`, driven by scripts/build-deb.sh).
include(GNUInstallDirs)

set(R2Q_LINUX_RES ${CMAKE_SOURCE_DIR}/res/linux)
set(R2Q_APPSTREAM_ID org.example.rivo2quildo)

# The release (version and date) is the changelog's latest entry, so that the
# package, its manual pages and its metainfo never disagree.
file(STRINGS ${R2Q_LINUX_RES}/changelog r2q_changelog)
list(GET r2q_changelog 0 r2q_heading)
if(NOT r2q_heading MATCHES "^rivo2quildo \\(([^)]+)\\)")
  message(FATAL_ERROR "res/linux/changelog: no release on its first line")
endif()
set(R2Q_RELEASE_VERSION ${CMAKE_MATCH_1})
if(NOT R2Q_RELEASE_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "res/linux/changelog names release ${R2Q_RELEASE_VERSION}, the project is ${PROJECT_VERSION}")
endif()
list(FILTER r2q_changelog INCLUDE REGEX "^ -- ")
list(GET r2q_changelog 0 r2q_trailer)
if(NOT r2q_trailer MATCHES "^ -- (.+)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "res/linux/changelog: no date in the latest entry's trailer")
endif()
set(R2Q_DEB_MAINTAINER ${CMAKE_MATCH_1})
set(r2q_day ${CMAKE_MATCH_2})
set(r2q_year ${CMAKE_MATCH_4})
set(r2q_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND r2q_months ${CMAKE_MATCH_3} r2q_month)
if(r2q_month LESS 0)
  message(FATAL_ERROR "res/linux/changelog: unknown month ${CMAKE_MATCH_3}")
endif()
math(EXPR r2q_month "${r2q_month} + 1")
string(LENGTH ${r2q_day} r2q_day_length)
if(r2q_day_length EQUAL 1)
  set(r2q_day 0${r2q_day})
endif()
if(r2q_month LESS 10)
  set(r2q_month 0${r2q_month})
endif()
set(R2Q_RELEASE_DATE ${r2q_year}-${r2q_month}-${r2q_day})

set(r2q_out ${CMAKE_BINARY_DIR}/linux)
configure_file(${R2Q_LINUX_RES}/${R2Q_APPSTREAM_ID}.metainfo.xml.in
               ${r2q_out}/${R2Q_APPSTREAM_ID}.metainfo.xml @ONLY)

# Manual pages and the changelog are installed compressed, without a time
# stamp, as Debian wants them.
set(r2q_compressed)
foreach(page rivo2quildo-cli.1 rivo2quildo.1)
  configure_file(${R2Q_LINUX_RES}/${page}.in ${r2q_out}/${page} @ONLY)
  list(APPEND r2q_compressed ${page})
endforeach()
configure_file(${R2Q_LINUX_RES}/changelog ${r2q_out}/changelog COPYONLY)
list(APPEND r2q_compressed changelog)
set(r2q_gz)
foreach(f ${r2q_compressed})
  add_custom_command(OUTPUT ${r2q_out}/${f}.gz
                     COMMAND gzip -9nkf ${f}
                     DEPENDS ${r2q_out}/${f}
                     WORKING_DIRECTORY ${r2q_out}
                     VERBATIM)
  list(APPEND r2q_gz ${r2q_out}/${f}.gz)
endforeach()
add_custom_target(r2q_linux_files ALL DEPENDS ${r2q_gz})

set(r2q_doc ${CMAKE_INSTALL_DATADIR}/doc/rivo2quildo)
install(TARGETS rivo2quildo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
get_target_property(r2q_cli_link rivo2quildo-cli LINK_OPTIONS)
if("-static-pie" IN_LIST r2q_cli_link)
  install(FILES ${R2Q_LINUX_RES}/lintian/rivo2quildo DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
endif()
install(FILES ${r2q_out}/rivo2quildo-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${R2Q_LINUX_RES}/copyright DESTINATION ${r2q_doc})
install(FILES ${r2q_out}/changelog.gz DESTINATION ${r2q_doc})
if(TARGET rivo2quildo)
  install(TARGETS rivo2quildo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${r2q_out}/rivo2quildo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${R2Q_LINUX_RES}/rivo2quildo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${r2q_out}/${R2Q_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${R2Q_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(DIRECTORY ${R2Q_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()

# The package: the programs stripped, the libraries they need found by
# dpkg-shlibdeps. Qt's French translations are data, which it cannot see:
# the window loads them at start so that Qt's dialogs speak French.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rivo2quildo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${R2Q_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a RIVO pupils' extraction into a QUILDO import file")
set(CPACK_PACKAGE_DESCRIPTION
    "A small tool for French primary schools. It reads the CSV extraction of
pupils made by RIVO (Windows-1252 text, fields separated by semicolons) and
writes the import file for QUILDO: one line per pupil, four fields copied
byte for byte and the school level spelled out in French words.

The package holds the window (Qt 6, in French) and rivo2quildo-cli, the
same conversion for scripts. The output file is replaced only when the
whole conversion succeeds.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET rivo2quildo)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
endif()
include(CPack)
