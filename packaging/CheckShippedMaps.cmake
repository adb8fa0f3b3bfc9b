# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once the package's files are staged and before the package
# is made: a package is only made of the real maps.
#
# `make maps` lays out the small test world of tests/fixtures/maps when the Natural Earth files are
# absent; the game starts with it, so nothing else would notice. It is told by the countries' file of
# the high quality level: the real one carries every country at 1:10m and its first-level regions
# (tens of MB), the test world's a handful of made-up outlines (about 12 KB). 1 MiB lies far from
# both, so neither an edit of the test world nor a change of the real sources moves a file across
# it; a copy of the test world's file is refused whatever its size.

set(maps "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_GG_MAPS_DESTINATION}")
set(polygons "${maps}/High_quality/polygons.json")
set(advice "build the real maps with `make rebuild-maps` (the Natural Earth files are needed; see README.md)")

if(NOT EXISTS "${maps}/terms.json" OR NOT EXISTS "${polygons}")
  message(FATAL_ERROR "The package would have no maps (${maps} lacks terms.json or "
                      "High_quality/polygons.json): ${advice}.")
endif()

file(SIZE "${polygons}" polygons_size)
set(test_world_polygons "${CPACK_GG_TEST_WORLD}/High_quality/polygons.json")
set(is_test_world FALSE)
if(polygons_size LESS 1048576)
  set(is_test_world TRUE)
elseif(EXISTS "${test_world_polygons}")
  file(SHA256 "${polygons}" shipped_hash)
  file(SHA256 "${test_world_polygons}" test_world_hash)
  if(shipped_hash STREQUAL test_world_hash)
    set(is_test_world TRUE)
  endif()
endif()
if(is_test_world)
  message(FATAL_ERROR "maps/ holds the small test world of tests/fixtures/maps, not the real maps "
                      "(High_quality/polygons.json has ${polygons_size} bytes): ${advice}. "
                      "No package is made of it.")
endif()

# Quiz sets that are not among the samples in data/learning_sets were made by a player of this
# checkout. They are shipped, since a packager may mean to, but not without a word.
file(GLOB shipped_sets RELATIVE "${maps}/learning_sets" "${maps}/learning_sets/*.json")
foreach(set_file IN LISTS shipped_sets)
  if(NOT EXISTS "${CPACK_GG_SAMPLE_SETS}/${set_file}")
    message(WARNING "The package ships the quiz set \"${set_file}\", which is not one of the samples in "
                    "data/learning_sets: a set made in the game?")
  endif()
endforeach()
