# The platform services' web backends: each replaces the desktop source of the same class.
get_target_property(sources engine_platform SOURCES)
list(FILTER sources EXCLUDE REGEX "/SystemNetwork\\.cpp$")
set_property(TARGET engine_platform PROPERTY SOURCES ${sources} ${PROJECT_SOURCE_DIR}/web/platform/WebNetwork.cpp)
