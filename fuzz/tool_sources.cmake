# The fuzz targets that test a companion tool's own code take its sources:
# the render tool's escapes and mouse events for its scripted input, and each
# tool's reading of its command line. (curvplot-check's reading of a
# definition file is in the core.) Used by the fuzz build and by the replay
# tests, with the suffix of their target names.
function(add_fuzz_tool_sources suffix)
  set(render ${PROJECT_SOURCE_DIR}/tools/render)
  target_sources(headless_fuzz${suffix} PRIVATE ${render}/escapes.cpp ${render}/events.cpp)
  target_include_directories(headless_fuzz${suffix} PRIVATE ${PROJECT_SOURCE_DIR}/tools)
  target_sources(render_command_line_fuzz${suffix} PRIVATE ${render}/render_options.cpp ${render}/escapes.cpp
                 ${render}/events.cpp)
  target_include_directories(render_command_line_fuzz${suffix} PRIVATE ${PROJECT_SOURCE_DIR}/tools)
  set(check ${PROJECT_SOURCE_DIR}/tools/check)
  target_sources(check_command_line_fuzz${suffix} PRIVATE ${check}/check_options.cpp)
  target_include_directories(check_command_line_fuzz${suffix} PRIVATE ${check})
endfunction()
