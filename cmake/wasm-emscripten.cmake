# Build for WebAssembly with Debian's emscripten: the core library, its unit
# tests and curvplot-render run under node (the build machine's JavaScript
# runtime, as the emulator), and the page's module runs in the browser.
# Configure with: cmake -S . -B build/web-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/wasm-emscripten.cmake
# (scripts/web and scripts/test do that, with NODE_PATH=/usr/share/nodejs
# set so that em++ finds Debian's acorn).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# node 18 and later try to fetch the wasm file through the network unless
# their fetch is turned off; the toolchain's own default flag is refused by
# node 20, so the emulator is set here in full.
find_program(CURVPLOT_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CURVPLOT_NODE};--no-experimental-fetch CACHE STRING
    "How the built programs and tests run on the build machine" FORCE)

# Every file sees what the web build's C++ library lacks (see the header);
# a failed allocation throws bad_alloc, as natively, instead of aborting.
add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/../web/compat/libcxx_compat.h -fwasm-exceptions -mbulk-memory)
add_link_options(-fwasm-exceptions -mbulk-memory)

# The programs run under node read and write the real file system, give
# their status back and flush standard output when they end, and grow their
# memory as the C library asks.
set(CURVPLOT_EMULATED_LINK_OPTIONS -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
