# Installation: the three programs, their manual pages, the desktop entry, the
# AppStream metainfo, the icons (cmake/icons.cmake), the README with its
# pictures, the licence and the example file. debian/ packs them as a .deb.
include(GNUInstallDirs)

# The AppStream component's identifier, in reverse-DNS form; the metainfo file
# is named after it.
set(CURVPLOT_APP_ID org.curvplot.curvplot)

# The plotter is left out of a cross build without the target's SDL2 or Xlib:
# the tools are installed all the same.
if(TARGET curvplot)
  install(TARGETS curvplot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS curvplot-check curvplot-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The installed manual pages name the release in their footer (.Os) and the
# example file where this prefix puts it.
set(man_pages curvplot curvplot-check curvplot-render)
foreach(page IN LISTS man_pages)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REGEX REPLACE "(^|\n)\\.Os[^\n]*" "\\1.Os ${PROJECT_NAME} ${PROJECT_VERSION}" text "${text}")
  string(REPLACE "/usr/share/doc/curvplot" "${CMAKE_INSTALL_FULL_DOCDIR}" text "${text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 "${text}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES data/curvplot.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(data/curvplot.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/curvplot.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/curvplot.metainfo.xml RENAME ${CURVPLOT_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The README's pictures keep their place beside it (docs/), so its links work.
file(GLOB readme_pictures CONFIGURE_DEPENDS docs/*.png)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${readme_pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES data/example/curvplot.ini DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

if(CURVPLOT_ICONS)
  foreach(size IN LISTS CURVPLOT_ICON_SIZES)
    install(FILES ${CURVPLOT_ICON_DIR}/curvplot-${size}.png RENAME curvplot.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${CURVPLOT_ICON_DIR}/curvplot.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
