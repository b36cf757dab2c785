# The fuzz targets that test a companion tool's own code take its sources:
# the render tool's escapes and mouse events for its scripted input.
# (curvplot-check's reading of a definition file is in the core.) Used by the
# fuzz build and by the replay tests, with the suffix of their target names.
function(add_fuzz_tool_sources suffix)
  target_sources(headless_fuzz${suffix} PRIVATE ${PROJECT_SOURCE_DIR}/tools/render/escapes.cpp
                 ${PROJECT_SOURCE_DIR}/tools/render/events.cpp)
  target_include_directories(headless_fuzz${suffix} PRIVATE ${PROJECT_SOURCE_DIR}/tools)
endfunction()
