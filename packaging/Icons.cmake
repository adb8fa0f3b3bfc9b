# The game's icon, drawn once as packaging/cz.zemepis.Zemepis.svg and rendered at build time: PNGs
# for the desktop's icon theme, and the pixels of the 64 px one built into the binary as the
# window's icon. Included from the top-level CMakeLists.txt after gg_platform, so that the generated
# header belongs to that target's folder.

find_program(GG_RSVG_CONVERT rsvg-convert)
if(NOT GG_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert renders the game's icon and is not installed: "
                      "run tools/setup-deps.sh (Debian package librsvg2-bin)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(GG_ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/cz.zemepis.Zemepis.svg)
set(GG_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
# The sizes the desktops ask for most: 48 (menus, docks), 64 and 128 (launchers), 256 (software
# centres). Anything else they scale from the SVG.
set(GG_ICON_SIZES 48 64 128 256)

set(GG_ICON_PNGS "")
foreach(size ${GG_ICON_SIZES})
  set(png ${GG_ICON_DIR}/${size}x${size}/cz.zemepis.Zemepis.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GG_ICON_DIR}/${size}x${size}
    COMMAND ${GG_RSVG_CONVERT} --width ${size} --height ${size} --format png --output ${png} ${GG_ICON_SVG}
    DEPENDS ${GG_ICON_SVG}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND GG_ICON_PNGS ${png})
endforeach()
add_custom_target(gg_icons ALL DEPENDS ${GG_ICON_PNGS})

# The window's icon is rendered on its own, not taken from gg_icons' 64 px file: a file made by one
# rule for two targets could be made by both at once in a parallel build.
set(GG_WINDOW_ICON_PNG ${CMAKE_BINARY_DIR}/generated/window_icon_64.png)
set(GG_WINDOW_ICON_HEADER ${CMAKE_BINARY_DIR}/generated/window_icon_rgba.h)
add_custom_command(
  OUTPUT ${GG_WINDOW_ICON_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${GG_RSVG_CONVERT} --width 64 --height 64 --format png --output ${GG_WINDOW_ICON_PNG} ${GG_ICON_SVG}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/png_to_rgba.py
          ${GG_WINDOW_ICON_PNG} ${GG_WINDOW_ICON_HEADER} kWindowIcon
  DEPENDS ${GG_ICON_SVG} ${CMAKE_SOURCE_DIR}/packaging/png_to_rgba.py
  BYPRODUCTS ${GG_WINDOW_ICON_PNG}
  COMMENT "Building the window icon's pixels into the game"
  VERBATIM)
target_sources(gg_platform PRIVATE ${GG_WINDOW_ICON_HEADER})
target_include_directories(gg_platform PRIVATE ${CMAKE_BINARY_DIR}/generated)
