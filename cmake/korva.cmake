# Build helpers shared by every folder.

function(korva_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Flags every object of ours gets: exact float arithmetic, never contracted.
add_compile_options(-ffp-contract=off -fno-fast-math)

# The sanitizer build. GCC checks float-to-int conversions only when asked.
if(KORVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KORVA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(KORVA_FUZZ)
  # Coverage that follows the inputs alone, so that a run with a fixed seed is
  # repeatable: no stack-depth features (they follow where the stack happens to
  # lie) and no tracing of comparisons (their operands include addresses, which
  # the fuzzer would copy into inputs; scripts/test also passes -use_cmp=0).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-coverage=stack-depth,trace-cmp
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# korva_library(name folder deps...): a static library of every .cpp in the folder
# (sub-folders other than main/ included).
function(korva_library name folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/main/")
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  korva_warnings(${name})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# korva_link_cycle(libs...): korva_all, the game libraries inside one linker
# group (the shell and the game folders call each other), followed by the
# library layer they build on, in its layer order.
function(korva_link_cycle)
  add_library(korva_all INTERFACE)
  set(group "-Wl,--start-group")
  foreach(lib ${ARGN})
    list(APPEND group "$<TARGET_FILE:${lib}>")
  endforeach()
  list(APPEND group "-Wl,--end-group")
  target_link_libraries(korva_all INTERFACE ${group})
  foreach(lib ${ARGN})
    target_link_libraries(korva_all INTERFACE ${lib})
    add_dependencies(korva_all ${lib})
  endforeach()
endfunction()

# korva_layer_check(libs...): for each library a small program holding every
# object of that library and linked, without a group, only with the libraries
# it builds on. A library that calls up into a later library or the game
# leaves a symbol undefined, and the build fails.
function(korva_layer_check)
  foreach(lib ${ARGN})
    add_executable(${lib}_layercheck ${CMAKE_SOURCE_DIR}/cmake/layercheck.cpp)
    korva_warnings(${lib}_layercheck)
    target_link_libraries(${lib}_layercheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()
