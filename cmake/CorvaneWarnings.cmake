# Compiler flags shared by every target of the project.
function(corvane_set_compile_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(CORVANE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

if(CORVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Batches of sources for CORVANE_UNITY_BUILD. Sixteen sources a batch keep both cores of a small
# machine busy through the library and still read the headers a sixteenth as often. A size of 0
# makes one batch of every source: a quick way to find two sources that use one private name.
set(CORVANE_UNITY_BUILD_BATCH_SIZE 16 CACHE STRING "Sources per batch of CORVANE_UNITY_BUILD")
function(corvane_set_unity_build target)
    if(CORVANE_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CORVANE_UNITY_BUILD_BATCH_SIZE})
    endif()
endfunction()
