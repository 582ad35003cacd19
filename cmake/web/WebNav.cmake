# The navigation module in the web build. No package registry serves Recast/Detour's C and C++
# sources for WebAssembly (Debian's source tarball is not published; npm has it only as a
# finished WebAssembly module whose JS API lacks the path-corridor calls the module's final
# approach uses), so the browser build compiles the module against the Debian headers and leaves
# Recast/Detour unlinked: menus, progress and the page work, and a level stops the page with the
# missing function's name the moment it builds its navigation mesh. See README, "Play in a
# browser".
set(recast_headers /usr/include/recastnavigation)
if(NOT EXISTS ${recast_headers}/Recast.h)
  message(FATAL_ERROR "the web build compiles navigation against ${recast_headers}: install librecast-dev")
endif()
sightline_module(NAME engine_nav DEPS engine_core engine_anim)
target_include_directories(engine_nav SYSTEM PRIVATE ${recast_headers})
set_property(GLOBAL PROPERTY SIGHTLINE_WEB_UNLINKED_NAV ON)
