# libtiff with the codecs it links, libdeflate, libjpeg and zlib, as one target: tessconv_codecs.
#
# An executable whose TESSCONV_STATIC_LIBS property is set takes them from their static
# archives, when TESSCONV_STATIC_LIBS is ON and every archive is installed: a process that maps
# libtiff's dozen shared libraries spends about 1.2 ms on it before main, as long as converting a
# short fax, and scripts start tessconv once per file. Everything else (the test programs) links
# the shared libraries. A static build has to be rebuilt to pick up a fixed libtiff.
#
# tessconv_static_runtime(target) links the C++ runtime statically too (another 0.9 ms of every
# start), except in sanitizer and fuzzing builds, whose runtimes expect the shared one. The qpdf
# module keeps the system's shared runtime: only C crosses between the two (qpdf_module_abi.h).
option(TESSCONV_STATIC_LIBS "Link libtiff, its codecs, libdeflate, libjpeg, zlib and the C++ runtime statically into tessconv" ON)

set(_codecs_shared PkgConfig::TIFF PkgConfig::DEFLATE JPEG::JPEG ZLIB::ZLIB)
set(_codecs_static "")
if(TESSCONV_STATIC_LIBS)
  # pkg-config's static list keeps the order a static link needs (libtiff before what it uses).
  foreach(name IN LISTS TIFF_STATIC_LIBRARIES DEFLATE_STATIC_LIBRARIES ITEMS jpeg z)
    if(name MATCHES "^(m|pthread|dl|rt)$")
      list(APPEND _codecs_static ${name})  # the C library's parts stay shared
      continue()
    endif()
    find_library(TESSCONV_ARCHIVE_${name} NAMES lib${name}.a HINTS ${TIFF_STATIC_LIBRARY_DIRS})
    if(NOT TESSCONV_ARCHIVE_${name})
      message(STATUS "lib${name}.a not found: tessconv links the codecs' shared libraries")
      set(_codecs_static "")
      break()
    endif()
    list(APPEND _codecs_static ${TESSCONV_ARCHIVE_${name}})
  endforeach()
  if(_codecs_static)
    # libzstd's and liblzma's archives use threads: pkg-config asks for -pthread.
    list(APPEND _codecs_static Threads::Threads)
  endif()
endif()

add_library(tessconv_codecs INTERFACE)
target_include_directories(tessconv_codecs INTERFACE ${TIFF_INCLUDE_DIRS} ${DEFLATE_INCLUDE_DIRS}
                           ${JPEG_INCLUDE_DIRS} ${ZLIB_INCLUDE_DIRS})
target_compile_options(tessconv_codecs INTERFACE ${TIFF_CFLAGS_OTHER} ${DEFLATE_CFLAGS_OTHER})
if(_codecs_static)
  set(_static_head "$<BOOL:$<TARGET_PROPERTY:TESSCONV_STATIC_LIBS>>")
  target_link_libraries(tessconv_codecs INTERFACE "$<${_static_head}:${_codecs_static}>"
                        "$<$<NOT:${_static_head}>:${_codecs_shared}>")
else()
  target_link_libraries(tessconv_codecs INTERFACE ${_codecs_shared})
endif()

function(tessconv_static_runtime target)
  set_target_properties(${target} PROPERTIES TESSCONV_STATIC_LIBS ON)
  if(TESSCONV_STATIC_LIBS AND NOT TESSCONV_SANITIZE AND NOT TESSCONV_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++)
  endif()
endfunction()
