# The browser build's entry point and its page: the game as game.js + game.wasm, the assets and
# fonts in one preloaded game.data, and index.html, all in build/web/.
set(SIGHTLINE_WEB_OUT "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Where the page is assembled")
set(SIGHTLINE_WEB_FONTS "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder with DejaVuSans(-Bold).ttf")
# Software GL keeps up at this many device pixels per CSS pixel at most.
set(SIGHTLINE_WEB_MAX_DPR "2" CACHE STRING "Device pixel ratio cap of the canvas")

file(GLOB web_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/src/*.cpp)
add_executable(sightline_web ${web_sources})
target_link_libraries(sightline_web PRIVATE sightline_app)
target_include_directories(sightline_web PRIVATE ${PROJECT_SOURCE_DIR})
sightline_warnings(sightline_web)
set_target_properties(sightline_web PROPERTIES OUTPUT_NAME game SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY
                                                                             "${SIGHTLINE_WEB_OUT}")

# The data file: assets at /assets, the fonts at /fonts, the scripted routes at /routes.
set(preload "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
            "SHELL:--preload-file ${SIGHTLINE_WEB_FONTS}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
            "SHELL:--preload-file ${SIGHTLINE_WEB_FONTS}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf"
            "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/tests/app/fixtures/levels@/routes")
# The game's memory is fixed (shared memory grows slowly) at 64 MB, about three times its heap in
# a level, so that with the navigation library's own 64 MB the page stays within 128 MB.
target_link_options(
  sightline_web PRIVATE
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=0
  -O3 -sINITIAL_MEMORY=64MB
  -sPTHREAD_POOL_SIZE=4 -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sMODULARIZE=0 -sENVIRONMENT=web,worker
  "SHELL:--js-library ${PROJECT_SOURCE_DIR}/web/src/library.js"
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ENV','addRunDependency','removeRunDependency','ccall','cwrap','UTF8ToString']"
  ${preload})
get_property(nav_library GLOBAL PROPERTY SIGHTLINE_WEB_NAV_LIBRARY)
target_link_options(sightline_web PRIVATE "SHELL:--js-library ${nav_library}")
file(GLOB web_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/* ${PROJECT_SOURCE_DIR}/assets/*/*
     ${PROJECT_SOURCE_DIR}/tests/app/fixtures/levels/*)
set_property(TARGET sightline_web APPEND PROPERTY LINK_DEPENDS ${web_assets} ${PROJECT_SOURCE_DIR}/web/src/library.js ${nav_library})

# The page and its scripts, with the canvas's pixel-ratio cap filled in.
configure_file(${PROJECT_SOURCE_DIR}/web/page/index.html ${SIGHTLINE_WEB_OUT}/index.html @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/web/page/page.js ${SIGHTLINE_WEB_OUT}/page.js @ONLY)
