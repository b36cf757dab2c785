# Each program's --help against its manual page: synopsis, options, keys and, for
# the plotter, the exit status without a display.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
foreach(program IN ITEMS curvplot curvplot-check curvplot-render)
  if(TARGET ${program})
    set(extra)
    if(program STREQUAL "curvplot")
      set(extra ${PROJECT_SOURCE_DIR}/src/interaction/platform.h)
    endif()
    add_test(NAME man_page_${program}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/man_test.py $<TARGET_FILE:${program}>
                     ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 ${extra})
    set_tests_properties(man_page_${program} PROPERTIES TIMEOUT 60 LABELS man)
  endif()
endforeach()
