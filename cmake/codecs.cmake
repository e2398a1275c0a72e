# libtiff with the codecs it links, libdeflate, libjpeg and zlib, as one target: tessconv_image_libraries;
# nettle, whose MD5 and RC4 the standard security handler uses, as another: tessconv_nettle.
#
# An executable whose TESSCONV_STATIC_LIBS property is set takes them from their static
# archives, when TESSCONV_STATIC_LIBS is ON and every archive is installed: a process that maps
# libtiff's dozen shared libraries spends about 1.2 ms on it before main, as long as converting a
# short fax, and scripts start tessconv once per file. Everything else (the test programs) links
# the shared libraries. A static build has to be rebuilt to pick up a fixed libtiff or nettle.
#
# tessconv_static_runtime(target) links the C++ runtime statically too (another 0.9 ms of every
# start), except in sanitizer and fuzzing builds, whose runtimes expect the shared one.
option(TESSCONV_STATIC_LIBS "Link libtiff, its codecs, libdeflate, libjpeg, zlib, nettle and the C++ runtime statically into tessconv" ON)

# Sets `out` to the static archives of the libraries listed after `what` (in pkg-config's static
# order, the order a static link needs); empty when TESSCONV_STATIC_LIBS is OFF or an archive is
# missing, and then a message says that `what` shared libraries are linked.
function(tessconv_find_archives out what)
  set(archives "")
  if(TESSCONV_STATIC_LIBS)
    foreach(name IN LISTS ARGN)
      if(name MATCHES "^(m|pthread|dl|rt)$")
        list(APPEND archives ${name})  # the C library's parts stay shared
        continue()
      endif()
      find_library(TESSCONV_ARCHIVE_${name} NAMES lib${name}.a
                   HINTS ${TIFF_STATIC_LIBRARY_DIRS} ${NETTLE_STATIC_LIBRARY_DIRS})
      if(NOT TESSCONV_ARCHIVE_${name})
        message(STATUS "lib${name}.a not found: tessconv links ${what} shared libraries")
        set(archives "")
        break()
      endif()
      list(APPEND archives ${TESSCONV_ARCHIVE_${name}})
    endforeach()
  endif()
  set(${out} ${archives} PARENT_SCOPE)
endfunction()

# Makes interface target `target` link the STATIC list (when it is not empty) into executables
# whose TESSCONV_STATIC_LIBS property is set, and the SHARED list into everything else.
function(tessconv_static_or_shared target)
  cmake_parse_arguments(ARG "" "" "STATIC;SHARED" ${ARGN})
  if(ARG_STATIC)
    set(static_head "$<BOOL:$<TARGET_PROPERTY:TESSCONV_STATIC_LIBS>>")
    target_link_libraries(${target} INTERFACE "$<${static_head}:${ARG_STATIC}>"
                          "$<$<NOT:${static_head}>:${ARG_SHARED}>")
  else()
    target_link_libraries(${target} INTERFACE ${ARG_SHARED})
  endif()
endfunction()

tessconv_find_archives(_codecs_static "the codecs'"
                       ${TIFF_STATIC_LIBRARIES} ${DEFLATE_STATIC_LIBRARIES} jpeg z)
if(_codecs_static)
  # libzstd's and liblzma's archives use threads: pkg-config asks for -pthread.
  list(APPEND _codecs_static Threads::Threads)
endif()
add_library(tessconv_image_libraries INTERFACE)
target_include_directories(tessconv_image_libraries INTERFACE ${TIFF_INCLUDE_DIRS} ${DEFLATE_INCLUDE_DIRS}
                           ${JPEG_INCLUDE_DIRS} ${ZLIB_INCLUDE_DIRS})
target_compile_options(tessconv_image_libraries INTERFACE ${TIFF_CFLAGS_OTHER} ${DEFLATE_CFLAGS_OTHER})
tessconv_static_or_shared(tessconv_image_libraries STATIC ${_codecs_static}
                          SHARED PkgConfig::TIFF PkgConfig::DEFLATE JPEG::JPEG ZLIB::ZLIB)

tessconv_find_archives(_nettle_static "nettle's" ${NETTLE_STATIC_LIBRARIES})
add_library(tessconv_nettle INTERFACE)
target_include_directories(tessconv_nettle INTERFACE ${NETTLE_INCLUDE_DIRS})
target_compile_options(tessconv_nettle INTERFACE ${NETTLE_CFLAGS_OTHER})
tessconv_static_or_shared(tessconv_nettle STATIC ${_nettle_static} SHARED PkgConfig::NETTLE)

function(tessconv_static_runtime target)
  set_target_properties(${target} PROPERTIES TESSCONV_STATIC_LIBS ON)
  if(TESSCONV_STATIC_LIBS AND NOT TESSCONV_SANITIZE AND NOT TESSCONV_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++)
  endif()
endfunction()
