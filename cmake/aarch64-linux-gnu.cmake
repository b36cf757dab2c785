# Cross build for 64-bit ARM Linux with Debian's cross compiler and the arm64
# multiarch libraries (libpng-dev:arm64, libgtest-dev:arm64, libsdl2-dev:arm64).
# Naming the system makes CMAKE_CROSSCOMPILING true, so build-time generators
# can tell they must run on the build machine; the built programs and tests
# run under qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries, headers and CMake packages of the target only; programs of the
# build machine (python3, pkg-config) stay usable.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# gtest_discover_tests and ctest run the test programs through this.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu)
# The programs run under the emulator (the unit tests and curvplot-render) are
# linked statically, with static libraries: qemu 7.2 hangs in pthread_create
# of a dynamically linked program on these machines, a static one runs.
set(CURVPLOT_EMULATED_LINK_OPTIONS -static)
set(PNG_LIBRARY /usr/lib/aarch64-linux-gnu/libpng16.a)
set(ZLIB_LIBRARY /usr/lib/aarch64-linux-gnu/libz.a)
