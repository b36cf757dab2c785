# The plotter end to end under Xvfb: keys typed and the mouse moved with
# xdotool in the real window, the window captured with xwd and compared pixel by pixel with
# curvplot-render's picture for the same key codes and dialogue answers.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

if(TARGET curvplot)
  set(e2e_script ${CMAKE_CURRENT_LIST_DIR}/e2e.py)
  set(e2e_scenarios no_display title break dialogue_window command_line lost_server)
  set(e2e_render_option)
  if(TARGET curvplot-check)
    list(APPEND e2e_scenarios value_under_pointer)
    list(APPEND e2e_render_option --check $<TARGET_FILE:curvplot-check>)
  endif()
  # The window's icon is compared with the build's icon of its size.
  set(e2e_icon_option)
  if(CURVPLOT_ICONS)
    list(APPEND e2e_scenarios window_icon)
    set(e2e_icon_option --icon ${CURVPLOT_ICON_DIR}/curvplot-${CURVPLOT_WINDOW_ICON_SIZE}.png)
  endif()
  if(TARGET curvplot-render)
    list(APPEND e2e_scenarios points keys grid dialogue no_answers definition_file scaled live_file live_created live_named live_way live_several live_dummy_driver slow_redraw unwatchable mounts hostile_input
                              ask_window ask_terminal mouse mouse_refused mouse_scaled mouse_in_dialogue sized_window closed_pipe background_job
                              line_ends save_view failed_reads_pipe failed_reads_window failed_reads_terminal)
    list(APPEND e2e_render_option --render $<TARGET_FILE:curvplot-render>)
  endif()
  # A build with the sanitizers is given looser bounds on how soon the program ends.
  set(e2e_build_option)
  if(CURVPLOT_SANITIZE)
    set(e2e_build_option --instrumented)
  endif()
  foreach(scenario IN LISTS e2e_scenarios)
    add_test(NAME e2e_${scenario}
             COMMAND Python3::Interpreter ${e2e_script} --program $<TARGET_FILE:curvplot>
                     ${e2e_render_option} ${e2e_icon_option} ${e2e_build_option} --font ${CURVPLOT_FONT_FILE}
                     --keep ${CMAKE_CURRENT_BINARY_DIR}/e2e-failures ${scenario})
    # LeakSanitizer reports leaks inside libdbus under X11; the in-process tests check leaks.
    set_tests_properties(e2e_${scenario} PROPERTIES
                         TIMEOUT 60 LABELS e2e
                         ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;PYTHONPATH=${CURVPLOT_TEST_PYTHONPATH}")
  endforeach()
  # Its bounds on how soon the program ends are wall-clock times: no other test runs beside it.
  if(TARGET curvplot-render)
    set_tests_properties(e2e_slow_redraw PROPERTIES RUN_SERIAL TRUE TIMEOUT 180)
  endif()
endif()
