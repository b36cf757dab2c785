# curvplot-render's own test: runs the built program and compares the PNG it
# writes with the core's raster for the same keys and answers.
if(TARGET curvplot-render)
  find_package(PNG REQUIRED)
  add_executable(curvplot_render_test ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp)
  target_link_libraries(curvplot_render_test PRIVATE curvplot_core PNG::PNG GTest::gtest_main)
  target_include_directories(curvplot_render_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)  # the tests' helpers
  target_compile_definitions(curvplot_render_test PRIVATE CURVPLOT_RENDER="$<TARGET_FILE:curvplot-render>")
  add_dependencies(curvplot_render_test curvplot-render)
  gtest_discover_tests(curvplot_render_test DISCOVERY_TIMEOUT 30)
endif()

# The SVG and PDF pictures read back: rasterised by rsvg-convert and pdftoppm,
# their text by pdftotext, checked by xmllint and qpdf.
if(TARGET curvplot-render AND NOT CMAKE_CROSSCOMPILING)
  add_executable(curvplot_vector_test ${CMAKE_CURRENT_LIST_DIR}/vector_test.cpp)
  target_link_libraries(curvplot_vector_test PRIVATE curvplot_core PNG::PNG GTest::gtest_main)
  target_include_directories(curvplot_vector_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  target_compile_definitions(curvplot_vector_test PRIVATE CURVPLOT_RENDER="$<TARGET_FILE:curvplot-render>"
                                                       CURVPLOT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(curvplot_vector_test curvplot-render)
  gtest_discover_tests(curvplot_vector_test DISCOVERY_TIMEOUT 30)
endif()
