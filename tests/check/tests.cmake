# curvplot-check through its built binary: fixture files and their
# diagnostics, --at, --eval, usage and exit statuses, several files, random
# files; --points against exact references; and its line numbering in the process, past what an int counts.
if(TARGET curvplot-check)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(group IN ITEMS diagnostics locales at eval usage several random)
    add_test(NAME check_${group}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_test.py
                     $<TARGET_FILE:curvplot-check> ${group})
    set_tests_properties(check_${group} PROPERTIES TIMEOUT 300 LABELS check)
  endforeach()
  foreach(group IN ITEMS table usage hostile)
    add_test(NAME check_points_${group}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/points_test.py
                     $<TARGET_FILE:curvplot-check> ${group})
    set_tests_properties(check_points_${group} PROPERTIES TIMEOUT 300 LABELS check)
  endforeach()
  add_executable(curvplot_check_test ${CMAKE_CURRENT_LIST_DIR}/line_numbers_test.cpp)
  target_link_libraries(curvplot_check_test PRIVATE curvplot_core GTest::gtest_main)
  gtest_discover_tests(curvplot_check_test DISCOVERY_TIMEOUT 30)
endif()
