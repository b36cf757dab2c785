# The start-up questions on the picture: curvplot-render's dialogue screen
# compared with the prompts and answers drawn from the console font file by
# the test itself.
if(TARGET curvplot-render)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME dialogue_screen
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/dialogue_screen_test.py
                   $<TARGET_FILE:curvplot-render> ${CURVPLOT_FONT_FILE})
  set_tests_properties(dialogue_screen PROPERTIES TIMEOUT 60 LABELS dialogue
                       ENVIRONMENT "PYTHONPATH=${CURVPLOT_TEST_PYTHONPATH}")
endif()
