# The web platform, read right after project() by the `web` preset (CMAKE_PROJECT_INCLUDE).
# It points the project's find_package() and pkg-config look-ups at the libraries that
# tools/web-deps.sh built for WebAssembly, so the engine's own CMake files stay as they are for
# the desktop, and sets what every web object must share: threads and C++ exceptions.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "the web preset needs the emscripten toolchain (emcmake, see tools/deps.sh --web)")
endif()

set(SIGHTLINE_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Where tools/web-deps.sh installed the libraries built for the web")
if(NOT EXISTS "${SIGHTLINE_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "no web libraries in ${SIGHTLINE_WEB_DEPS}: run tools/web-deps.sh (make web does)")
endif()
set(SIGHTLINE_PLATFORM web CACHE STRING "The platform whose backends the build selects" FORCE)

# Shared memory for the worker threads; exceptions are the engine's error path, so they must
# be caught in the browser too (emscripten turns catching off unless asked).
add_compile_options(-pthread -fexceptions)
# Clang 14 flags what the standard library shim relies on, and float-to-double promotions
# that the desktop compiler leaves alone (printf arguments); the desktop build keeps them checked.
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-double-promotion)
add_link_options(-pthread -fexceptions)
# The web toolchain's standard library keeps coroutines under <experimental/coroutine>.
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/web/compat")

set(prefix "${SIGHTLINE_WEB_DEPS}")
list(APPEND CMAKE_FIND_ROOT_PATH "${prefix}")
list(APPEND CMAKE_PREFIX_PATH "${prefix}")

# pkg-config sees only the web libraries: Bullet as installed, GL ES and EGL as the toolchain's
# own (its linker adds them, so they need no flags).
set(pc_dir "${CMAKE_BINARY_DIR}/web-pkgconfig")
file(MAKE_DIRECTORY "${pc_dir}")
foreach(pc glesv2 egl)
  file(WRITE "${pc_dir}/${pc}.pc" "Name: ${pc}\nDescription: the web toolchain's ${pc}\nVersion: 3.0\n")
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/lib/pkgconfig:${pc_dir}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Header-only libraries come from the Debian packages the desktop uses; web-deps.sh links their
# folders under the prefix so the host's other headers stay off the web include path.
set(redirects "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}")
function(sightline_web_interface package target)
  string(TOLOWER "${package}" lower)
  file(WRITE "${redirects}/${lower}-config.cmake"
       "if(NOT TARGET ${target})\n  add_library(${target} INTERFACE IMPORTED GLOBAL)\n"
       "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${prefix}/include\"\n"
       "    INTERFACE_LINK_LIBRARIES \"${ARGN}\")\nendif()\nset(${package}_FOUND TRUE)\n")
  file(WRITE "${redirects}/${lower}-config-version.cmake"
       "set(PACKAGE_VERSION 99)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
endfunction()
sightline_web_interface(nlohmann_json nlohmann_json::nlohmann_json)
sightline_web_interface(glm glm::glm)
sightline_web_interface(CLI11 CLI11::CLI11)
sightline_web_interface(SQLite3 SQLite::SQLite3 "${prefix}/lib/libsqlite3.a")
sightline_web_interface(SDL2 SDL2::SDL2 "${prefix}/lib/libSDL2.a")
sightline_web_interface(SDL2_ttf SDL2_ttf::SDL2_ttf "${prefix}/lib/libSDL2_ttf.a;${prefix}/lib/libfreetype.a;SDL2::SDL2")
sightline_web_interface(box2d box2d::box2d "${prefix}/lib/libbox2d.a")
# SDL's headers are included as <SDL.h>.
file(APPEND "${redirects}/sdl2-config.cmake"
     "set_property(TARGET SDL2::SDL2 APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES \"${prefix}/include/SDL2\")\n")
file(APPEND "${redirects}/sdl2_ttf-config.cmake"
     "set_property(TARGET SDL2_ttf::SDL2_ttf APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES \"${prefix}/include/SDL2\")\n")

# The page and its entry point, once the engine, the game and the app libraries exist.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL include "${PROJECT_SOURCE_DIR}/cmake/web/WebPage.cmake")
