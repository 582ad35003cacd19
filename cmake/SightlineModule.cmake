# One function per kind of target, so every module is built the same way.

function(sightline_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                                           -Wdouble-promotion -Wformat=2)
  # -Wnull-dereference is left out: GCC 12 reports it inside the standard library at -O2.
  # GCC 12 reports -Wrestrict falsely for std::string concatenation at -O2 (a known compiler bug).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(SIGHTLINE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# sightline_library(NAME <name> SOURCES ... DEPS ...)
# Public headers sit next to the sources and are included as "engine/<module>/File.h".
function(sightline_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
  sightline_warnings(${ARG_NAME})
endfunction()

# sightline_test(NAME <name> SOURCES ... DEPS ...): one test executable per module.
function(sightline_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${ARG_NAME} PRIVATE SIGHTLINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                 SIGHTLINE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  sightline_warnings(${ARG_NAME})
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# sightline_bench(NAME <name> SOURCES ... DEPS ...)
function(sightline_bench)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  sightline_warnings(${ARG_NAME})
endfunction()

# sightline_module(NAME <lib> DEPS ... SYSTEM_DEPS ...): a library of every .cpp in the calling
# folder, so adding a file needs no CMake edit.
function(sightline_module)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;SYSTEM_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  sightline_library(NAME ${ARG_NAME} SOURCES ${sources} DEPS ${ARG_DEPS} SYSTEM_DEPS ${ARG_SYSTEM_DEPS})
endfunction()

# sightline_test_folder(NAME <exe> DEPS ...): one test executable of every .cpp in the folder.
function(sightline_test_folder)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    sightline_test(NAME ${ARG_NAME} SOURCES ${sources} DEPS ${ARG_DEPS})
  endif()
endfunction()
