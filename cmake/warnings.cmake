# Warnings on, for our own targets only (third-party headers come in as system includes).
function(tessconv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                         -Wno-sign-conversion -Wformat=2 -Wnon-virtual-dtor)
endfunction()
