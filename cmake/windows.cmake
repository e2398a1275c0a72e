# The libraries of the Windows build (cmake/mingw-w64-x86_64.cmake), in place of codecs.cmake:
# libtiff with libjpeg, libdeflate, zlib and liblzma as tessconv_image_libraries, nettle as
# tessconv_nettle, every one a static archive from TESSCONV_WINDOWS_PREFIX, where
# scripts/test-windows.sh builds them. There is no pkg-config for them there.
#
# Every program is linked fully static: tessconv.exe is one file that imports nothing but the
# system's own DLLs. Wine would run it even when it imported zlib1.dll or libstdc++-6.dll (it
# ships its own copies), so a test reads the import table (tests/windows).

# CMake's Windows platform module puts import libraries (.dll.a) first, after the toolchain
# file has had its say: only archives count here.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_FIND_LIBRARY_PREFIXES lib)

foreach(name tiff jpeg deflate z lzma nettle)
  find_library(TESSCONV_WINDOWS_LIB_${name} NAMES ${name} REQUIRED)
endforeach()
find_path(TESSCONV_WINDOWS_INCLUDE tiffio.h REQUIRED)

add_library(tessconv_image_libraries INTERFACE)
target_include_directories(tessconv_image_libraries SYSTEM INTERFACE ${TESSCONV_WINDOWS_INCLUDE})
# In link order: libtiff before the codecs it calls.
target_link_libraries(tessconv_image_libraries INTERFACE
                      ${TESSCONV_WINDOWS_LIB_tiff} ${TESSCONV_WINDOWS_LIB_jpeg}
                      ${TESSCONV_WINDOWS_LIB_deflate} ${TESSCONV_WINDOWS_LIB_z}
                      ${TESSCONV_WINDOWS_LIB_lzma})

add_library(tessconv_nettle INTERFACE)
target_include_directories(tessconv_nettle SYSTEM INTERFACE ${TESSCONV_WINDOWS_INCLUDE})
target_link_libraries(tessconv_nettle INTERFACE ${TESSCONV_WINDOWS_LIB_nettle})

add_link_options(-static)
function(tessconv_static_runtime target)
endfunction()
