# The application icons: curvplot-render's picture of the example file, zoomed
# in once with a sparser grid, cropped to its centre square and shrunk by
# curvplot-icon to each size, to a scalable SVG (one square a pixel of the
# largest icon) and to the window's icon compiled into the plotter. Both
# programs run on the build machine, so a cross build without an emulator
# makes no icons and its window has none.
set(CURVPLOT_ICON_SIZES 16 22 24 32 48 64 128 256)
set(CURVPLOT_SVG_ICON_SIZE 256)
set(CURVPLOT_WINDOW_ICON_SIZE 64)
set(CURVPLOT_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(window_icon_table ${CMAKE_BINARY_DIR}/generated/window_icon.cpp)

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "Cross build without CMAKE_CROSSCOMPILING_EMULATOR: no icons are made or installed")
  set(CURVPLOT_ICONS OFF)
  file(WRITE ${window_icon_table}
       "// This build made no icons: the window has none.\n#include \"window/window_icon.h\"\n\n"
       "const WindowIcon WINDOW_ICON = {0, nullptr};\n")
else()
  set(CURVPLOT_ICONS ON)
  add_custom_command(OUTPUT ${CURVPLOT_ICON_DIR}/example.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CURVPLOT_ICON_DIR}
    COMMAND curvplot-render --keys .gt -o ${CURVPLOT_ICON_DIR}/example.png
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/data/example
    DEPENDS curvplot-render ${CMAKE_SOURCE_DIR}/data/example/curvplot.ini
    COMMENT "Drawing the example file for the icons")
  set(icons)
  foreach(size IN LISTS CURVPLOT_ICON_SIZES)
    add_custom_command(OUTPUT ${CURVPLOT_ICON_DIR}/curvplot-${size}.png
      COMMAND curvplot-icon ${CURVPLOT_ICON_DIR}/example.png ${size} ${CURVPLOT_ICON_DIR}/curvplot-${size}.png
      DEPENDS curvplot-icon ${CURVPLOT_ICON_DIR}/example.png
      COMMENT "Making the ${size}x${size} icon")
    list(APPEND icons ${CURVPLOT_ICON_DIR}/curvplot-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${CURVPLOT_ICON_DIR}/curvplot.svg
    COMMAND curvplot-icon ${CURVPLOT_ICON_DIR}/example.png ${CURVPLOT_SVG_ICON_SIZE} ${CURVPLOT_ICON_DIR}/curvplot.svg
    DEPENDS curvplot-icon ${CURVPLOT_ICON_DIR}/example.png
    COMMENT "Making the scalable icon")
  add_custom_command(OUTPUT ${window_icon_table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND curvplot-icon ${CURVPLOT_ICON_DIR}/example.png ${CURVPLOT_WINDOW_ICON_SIZE} ${window_icon_table}
    DEPENDS curvplot-icon ${CURVPLOT_ICON_DIR}/example.png
    COMMENT "Making the window's icon")
  add_custom_target(icons ALL DEPENDS ${icons} ${CURVPLOT_ICON_DIR}/curvplot.svg)
endif()

if(TARGET curvplot)
  target_sources(curvplot PRIVATE ${window_icon_table})
endif()
