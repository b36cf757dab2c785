# Installation and the Debian package: the three programs, their manual pages,
# the desktop entry with its icons, and the README; `cpack -G DEB` packs them.
include(GNUInstallDirs)

# The plotter is left out of a cross build without the target's SDL2 or Xlib:
# the tools are installed all the same.
if(TARGET curvplot)
  install(TARGETS curvplot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS curvplot-check curvplot-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/man/curvplot.1 docs/man/curvplot-check.1 docs/man/curvplot-render.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/curvplot.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES README.md docs/example.png docs/numbers.png DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES data/example/curvplot.ini DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The icons are curvplot-render's picture of the example file, zoomed in once
# with a sparser grid, cropped to its centre square and shrunk. Both programs
# run on the build machine, so a cross build without an emulator has no icons.
set(CURVPLOT_ICON_SIZES 48 64 128)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "Cross build without CMAKE_CROSSCOMPILING_EMULATOR: no icons are made or installed")
else()
  set(icon_dir ${CMAKE_BINARY_DIR}/icons)
  add_custom_command(OUTPUT ${icon_dir}/example.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND curvplot-render --keys .gt -o ${icon_dir}/example.png
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/data/example
    DEPENDS curvplot-render ${CMAKE_SOURCE_DIR}/data/example/curvplot.ini
    COMMENT "Drawing the example file for the icons")
  set(icons)
  foreach(size IN LISTS CURVPLOT_ICON_SIZES)
    add_custom_command(OUTPUT ${icon_dir}/curvplot-${size}.png
      COMMAND curvplot-icon ${icon_dir}/example.png ${size} ${icon_dir}/curvplot-${size}.png
      DEPENDS curvplot-icon ${icon_dir}/example.png
      COMMENT "Making the ${size}x${size} icon")
    list(APPEND icons ${icon_dir}/curvplot-${size}.png)
    install(FILES ${icon_dir}/curvplot-${size}.png RENAME curvplot.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${icons})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME curvplot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "curvplot developers <curvplot@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven plotter of piecewise functions y = f(x)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"curvplot draws y = f(x), described in a small text file as pieces (an open
interval of x and an expression in x), in a 640x480 16-colour window with an
optional grid and coloured axes. The keyboard zooms, pans and changes the
grid; the picture is redrawn whenever the file is saved.
.
curvplot-check lists a definition file's pieces and explains its faults like
a compiler; curvplot-render draws the picture without a window into a PNG.")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The run-time libraries (SDL2, libpng, the C++ runtime) as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
