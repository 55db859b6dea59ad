# Warnings for the project's own targets; errors when VARNE_WERROR is on (CI).
function(varne_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast)
    if(VARNE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(MINGW AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # GCC 12 warns of overlapping copies inside its own std::string at -O2 in the mingw
        # build (a false positive of the optimiser, mended in GCC 13).
        target_compile_options(${target} PRIVATE -Wno-restrict -Wno-array-bounds
                                                 -Wno-stringop-overread)
    endif()
endfunction()

if(VARNE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
