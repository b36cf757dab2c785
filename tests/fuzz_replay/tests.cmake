# Every fuzz target's seed corpus and every input that once failed it
# (fuzz/regressions/<target>) replay through its entry point as an ordinary
# test, so the suite and its sanitizer build run them too.
file(GLOB fuzz_target_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source IN LISTS fuzz_target_sources)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name}_replay ${source} ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE curvplot_core)
  set(workdir ${CMAKE_CURRENT_BINARY_DIR})
  if(EXISTS ${PROJECT_SOURCE_DIR}/fuzz/workdir/${name})
    set(workdir ${PROJECT_SOURCE_DIR}/fuzz/workdir/${name})
  endif()
  add_test(NAME fuzz_replay_${name}
           COMMAND ${name}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name} ${PROJECT_SOURCE_DIR}/fuzz/regressions/${name}
           WORKING_DIRECTORY ${workdir})
  set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 120 LABELS fuzz_replay)
endforeach()
include(${PROJECT_SOURCE_DIR}/fuzz/tool_sources.cmake)
add_fuzz_tool_sources("_replay")
