# curvplot-check and curvplot-render against hostile surroundings: files that
# are not regular files, a huge file, full outputs, size limits, closed
# standard descriptors; each with a time bound, and a memory bound where it matters.
if(TARGET curvplot-check AND TARGET curvplot-render)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(hostile_icon "")
  if(TARGET curvplot-icon)
    set(hostile_icon $<TARGET_FILE:curvplot-icon>)
  endif()
  add_test(NAME hostile_surroundings
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/hostile_test.py
                   $<TARGET_FILE:curvplot-check> $<TARGET_FILE:curvplot-render> ${hostile_icon})
  set_tests_properties(hostile_surroundings PROPERTIES TIMEOUT 300 LABELS hostile
                       ENVIRONMENT "PYTHONPATH=${CURVPLOT_TEST_PYTHONPATH}")
  if(CURVPLOT_SANITIZE)
    set_property(TEST hostile_surroundings APPEND PROPERTY ENVIRONMENT "CURVPLOT_SANITIZED=1")
  endif()
endif()
