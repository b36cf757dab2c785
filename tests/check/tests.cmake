# curvplot-check through its built binary: fixture files and their
# diagnostics, --at, --eval, usage and exit statuses, several files, random
# files.
if(TARGET curvplot-check)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(group IN ITEMS diagnostics at eval usage several random)
    add_test(NAME check_${group}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_test.py
                     $<TARGET_FILE:curvplot-check> ${group})
    set_tests_properties(check_${group} PROPERTIES TIMEOUT 300 LABELS check)
  endforeach()
endif()
