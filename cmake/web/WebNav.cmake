# The navigation module in the web build. No package registry serves Recast/Detour's C and C++
# sources; npm serves them compiled to WebAssembly with a JS API (@recast-navigation/wasm, pinned
# in web/nav/package.json). The module's sources are the desktop's, compiled against the Debian
# headers; engine/nav/web/RecastDetourWeb.cpp answers the Recast/Detour calls they make through
# the bridge in web/nav/library.js, and the page loads the library before the game starts.
set(recast_headers /usr/include/recastnavigation)
if(NOT EXISTS ${recast_headers}/Recast.h)
  message(FATAL_ERROR "the web build compiles navigation against ${recast_headers}: install librecast-dev")
endif()
sightline_module(NAME engine_nav DEPS engine_core engine_anim)
target_sources(engine_nav PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/web/RecastDetourWeb.cpp)
target_include_directories(engine_nav SYSTEM PRIVATE ${recast_headers})
# The bridge functions come from the JS library the page's game.js is linked with.
set_property(GLOBAL PROPERTY SIGHTLINE_WEB_NAV_LIBRARY ${PROJECT_SOURCE_DIR}/web/nav/library.js)

# The library's files, fetched by npm ci into build/web-nav (make web does it), go beside the
# game with its licence.
set(SIGHTLINE_WEB_NAV_PACKAGE "${PROJECT_SOURCE_DIR}/build/web-nav/node_modules/@recast-navigation/wasm" CACHE PATH
    "The navigation library's npm package, as npm ci installed it")
set(nav_dist "${SIGHTLINE_WEB_NAV_PACKAGE}/dist")
if(NOT EXISTS "${nav_dist}/recast-navigation.wasm.js")
  message(FATAL_ERROR "no navigation library in ${SIGHTLINE_WEB_NAV_PACKAGE}: run 'make web' (it runs npm ci in build/web-nav)")
endif()
set(SIGHTLINE_WEB_OUT "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Where the page is assembled")
file(MAKE_DIRECTORY "${SIGHTLINE_WEB_OUT}")
configure_file("${nav_dist}/recast-navigation.wasm.js" "${SIGHTLINE_WEB_OUT}/nav/recast-navigation.wasm.js" COPYONLY)
configure_file("${nav_dist}/recast-navigation.wasm.wasm" "${SIGHTLINE_WEB_OUT}/nav/recast-navigation.wasm.wasm" COPYONLY)
configure_file("${SIGHTLINE_WEB_NAV_PACKAGE}/LICENSE" "${SIGHTLINE_WEB_OUT}/nav/LICENSE" COPYONLY)
