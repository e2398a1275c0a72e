# Folders are layers. Each folder of src/ is one static library, tessconv_<folder>, and the
# libraries link in one direction only:
#
#   app -> convert -> tiffcopy, import, pdf
#   import -> codec, tiffio, pdf's image type;  tiffcopy -> tiffio;  pdf -> codec
#   every layer -> base, platform
#
# No library sees src/ as a whole. Each has an include root of its own in the build tree holding
# one link, include/tessconv_<folder>/<folder> -> src/<folder>, which reaches the code that links
# the library through target_link_libraries: "pdf/document.h" is found by the pdf library and by
# whatever links it, and an include against the direction fails to build. A library links
# another PUBLIC only where one of its headers includes that library's headers, PRIVATE
# otherwise, so that its dependants do not see it. pdf's image type, which import fills, has a
# root of its own, tessconv_pdf_image, holding a link to that one header.

# Gives `target` an include root of its own holding links to `paths` (folders or files,
# relative to src/).
function(tessconv_include_root target scope)
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  foreach(path IN LISTS ARGN)
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${path}" "${root}/${path}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${root}")
endfunction()

# The sources of a layer folder: every *.cc but the tests (*_test.cc) and the sources named in
# EXCLUDE, and its tests but those named in EXCLUDE_TESTS. Sets <out>_SOURCES and <out>_TESTS in
# the caller.
macro(tessconv_folder_sources out)
  cmake_parse_arguments(FS "" "" "EXCLUDE;EXCLUDE_TESTS" ${ARGN})
  file(GLOB ${out}_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  file(GLOB ${out}_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  list(FILTER ${out}_SOURCES EXCLUDE REGEX "_test\\.cc$")
  foreach(ex ${FS_EXCLUDE})
    list(FILTER ${out}_SOURCES EXCLUDE REGEX "/${ex}$")
  endforeach()
  foreach(ex ${FS_EXCLUDE_TESTS})
    list(FILTER ${out}_TESTS EXCLUDE REGEX "/${ex}$")
  endforeach()
endmacro()

# tessconv_layer(<folder> [SOURCES <files>] [EXCLUDE <files>] [EXCLUDE_TESTS <files>]
#                [PUBLIC <targets>] [PRIVATE <targets>] [TEST_DEPS <targets>])
# The library tessconv_<folder> of the folder's sources (every *.cc but the tests, or SOURCES),
# and the test program <folder>_test of its *_test.cc, which links the library and TEST_DEPS.
# The Windows build makes no such test program: the layers' tests read PDFs back with qpdf and
# use POSIX processes and files (see tests/windows for what runs there).
function(tessconv_layer folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;EXCLUDE_TESTS;PUBLIC;PRIVATE;TEST_DEPS" ${ARGN})
  tessconv_folder_sources(layer EXCLUDE ${ARG_EXCLUDE} EXCLUDE_TESTS ${ARG_EXCLUDE_TESTS})
  if(ARG_SOURCES)
    set(layer_SOURCES ${ARG_SOURCES})
  endif()
  set(name tessconv_${folder})
  if(layer_SOURCES)
    add_library(${name} STATIC ${layer_SOURCES})
    tessconv_include_root(${name} PUBLIC ${folder})
    if(ARG_PUBLIC)
      target_link_libraries(${name} PUBLIC ${ARG_PUBLIC})
    endif()
    if(ARG_PRIVATE)
      target_link_libraries(${name} PRIVATE ${ARG_PRIVATE})
    endif()
    tessconv_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    tessconv_include_root(${name} INTERFACE ${folder})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
  endif()
  if(TESSCONV_TESTS AND layer_TESTS AND NOT WIN32)
    tessconv_test(${folder}_test SOURCES ${layer_TESTS} DEPS ${name} ${ARG_TEST_DEPS})
  endif()
endfunction()

# A GoogleTest executable registered with CTest; it links the core test helpers (tests/support)
# and DEPS. Tests find the corpus and the built binary at the paths compiled into tests/support
# (the environment variables TESSCONV_CORPUS_DIR and TESSCONV_BIN override them).
# gtest_discover_tests cannot pass an ENVIRONMENT of more than one variable: it splits the list
# into separate properties.
function(tessconv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tessconv_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  tessconv_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60)
endfunction()
