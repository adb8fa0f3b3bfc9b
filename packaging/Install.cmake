# What `make install` puts where, and the Debian package made of the same (`make package`).
# Included from the top-level CMakeLists.txt after the game's target.
#
#   bin/zemepis                                    the game
#   share/zemepis/maps/                            the maps, terms and sample quiz sets as shipped
#   share/applications/cz.zemepis.Zemepis.desktop the menu entry
#   share/icons/hicolor/{48x48,...,scalable}/apps/ the icon
#   share/metainfo/cz.zemepis.Zemepis.metainfo.xml what software centres show
#   share/man/man6/zemepis.6.gz, share/doc/zemepis/ the manual page, the licence terms and history
#
# Components: "program", "data" (the maps) and "desktop" (entry, icons, metainfo), so that one part
# can be installed alone (`cmake --install <build> --component desktop`); the package has them all.

set(GG_APP_ID cz.zemepis.Zemepis)
set(GG_MAPS_SOURCE ${CMAKE_SOURCE_DIR}/maps)
set(GG_MAPS_DESTINATION ${CMAKE_INSTALL_DATADIR}/zemepis/maps)
# Folders made by the install get the usual permissions whatever the umask of the one installing.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# maps/ is not made by the build but by `make maps` (which may run after the build is configured),
# so it is read when the install runs; without it the install stops, before it has put anything in
# place, and says what to do, rather than installing a game that cannot start.
install(CODE "
  if(NOT EXISTS \"${GG_MAPS_SOURCE}/terms.json\" OR NOT IS_DIRECTORY \"${GG_MAPS_SOURCE}/High_quality\")
    message(FATAL_ERROR \"${GG_MAPS_SOURCE}/ is missing or incomplete (no terms.json or High_quality/): \"
                        \"run `make maps` first\")
  endif()" COMPONENT data)

install(TARGETS zemepis RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

# The folder may also hold what a player of this checkout left: the answers record
# (progress.json, and broken ones moved aside), the review set the game derives from it, and the
# temporaries of an interrupted save. None of it belongs to the shipped data.
install(DIRECTORY ${GG_MAPS_SOURCE}/ DESTINATION ${GG_MAPS_DESTINATION} COMPONENT data
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE
        PATTERN "progress.json*" EXCLUDE
        PATTERN "Opakování chyb.json" EXCLUDE
        PATTERN ".tmp-*" EXCLUDE)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/${GG_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${GG_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${GG_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
foreach(size ${GG_ICON_SIZES})
  install(FILES ${GG_ICON_DIR}/${size}x${size}/${GG_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT desktop)
endforeach()

# ---- The Debian package -------------------------------------------------------------------------

# Debian wants the licence terms and the history of every package in its doc folder, and a manual page
# for every program. The history's newest entry names the version being built, so a version raised
# in project() without a new entry stops here rather than making a package whose changelog says
# otherwise; the same holds for the releases that the metainfo lists for software centres.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog GG_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT GG_CHANGELOG_TOP MATCHES "^zemepis \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry for version ${PROJECT_VERSION} "
                      "(project() in CMakeLists.txt): add one")
endif()
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/${GG_APP_ID}.metainfo.xml GG_METAINFO_RELEASE
     REGEX "<release " LIMIT_COUNT 1)
if(NOT GG_METAINFO_RELEASE MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/${GG_APP_ID}.metainfo.xml does not list version ${PROJECT_VERSION} "
                      "(project() in CMakeLists.txt) as its newest release: add it")
endif()
find_program(GG_GZIP gzip REQUIRED)
# The manual page names the version, so it is made from a template.
configure_file(${CMAKE_SOURCE_DIR}/packaging/zemepis.6.in ${CMAKE_BINARY_DIR}/packaging/zemepis.6 @ONLY)
set(GG_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
set(GG_MANPAGE_GZ ${CMAKE_BINARY_DIR}/packaging/zemepis.6.gz)
# -n leaves the name and time out, so the same text gives the same bytes.
add_custom_command(
  OUTPUT ${GG_CHANGELOG_GZ}
  COMMAND ${GG_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${GG_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_command(
  OUTPUT ${GG_MANPAGE_GZ}
  COMMAND ${GG_GZIP} -9n -c ${CMAKE_BINARY_DIR}/packaging/zemepis.6 > ${GG_MANPAGE_GZ}
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/zemepis.6
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(gg_package_docs ALL DEPENDS ${GG_CHANGELOG_GZ} ${GG_MANPAGE_GZ})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${GG_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(FILES ${GG_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT program)

# Whatever builds the game (a single target, as the tests build it) also makes the files that the
# install takes from the build folder.
add_dependencies(zemepis gg_icons gg_package_docs)

set(GG_PACKAGE_MAINTAINER "Zeměpis <zemepis@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zemepis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zeměpis")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "zeměpisný trenažér: hledání a pojmenování míst na mapě světa")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME zemepis)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GG_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts the game asks fontconfig for ("Arial", "monospace"): Liberation Sans has Arial's metrics,
# for which the screens are laid out; DejaVu Sans Mono is Debian's fixed-width face.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
# The maps are some hundred MB of JSON; xz makes them a fraction of gzip's size.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Refuses a package of the small test world (or of no maps at all); see the script.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/CheckShippedMaps.cmake)
set(CPACK_GG_MAPS_DESTINATION ${GG_MAPS_DESTINATION})
set(CPACK_GG_TEST_WORLD ${CMAKE_SOURCE_DIR}/tests/fixtures/maps)
set(CPACK_GG_SAMPLE_SETS ${CMAKE_SOURCE_DIR}/data/learning_sets)
include(CPack)
