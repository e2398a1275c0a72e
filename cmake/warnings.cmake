# Warnings on, for our own targets only (third-party headers come in as system includes).
function(tessconv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                         -Wno-sign-conversion -Wformat=2 -Wnon-virtual-dtor)
endfunction()

# A library of one subsystem folder: its sources, its include root (src/), its warnings.
function(tessconv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    tessconv_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A GoogleTest executable registered with CTest. Tests find the corpus and the built binary at
# the paths compiled into tests/support (the environment variables TESSCONV_CORPUS_DIR and
# TESSCONV_BIN override them). gtest_discover_tests cannot pass an ENVIRONMENT of more than one
# variable: it splits the list into separate properties.
function(tessconv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tessconv_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  tessconv_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60)
endfunction()

# The sources of a subsystem folder: every *.cc but the tests (*_test.cc) and the sources named in
# EXCLUDE. Sets <out>_SOURCES and <out>_TESTS in the caller.
macro(tessconv_folder_sources out)
  cmake_parse_arguments(FS "" "" "EXCLUDE" ${ARGN})
  file(GLOB ${out}_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  file(GLOB ${out}_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  list(FILTER ${out}_SOURCES EXCLUDE REGEX "_test\\.cc$")
  foreach(ex ${FS_EXCLUDE})
    list(FILTER ${out}_SOURCES EXCLUDE REGEX "/${ex}$")
  endforeach()
endmacro()
