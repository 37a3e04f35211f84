# Build helpers shared by every folder.

set(KORVA_ALL_LIBS "" CACHE INTERNAL "")

function(korva_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Flags every object of ours gets: exact float arithmetic, never contracted.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(KORVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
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
  set(KORVA_ALL_LIBS ${KORVA_ALL_LIBS} ${name} CACHE INTERNAL "")
endfunction()

# korva_all: every engine library inside one linker group, so the few upward
# calls between layers resolve whatever the order.
function(korva_link_cycle)
  add_library(korva_all INTERFACE)
  set(group "-Wl,--start-group")
  foreach(lib ${KORVA_ALL_LIBS})
    list(APPEND group "$<TARGET_FILE:${lib}>")
  endforeach()
  list(APPEND group "-Wl,--end-group")
  target_link_libraries(korva_all INTERFACE ${group})
  foreach(lib ${KORVA_ALL_LIBS})
    target_link_libraries(korva_all INTERFACE ${lib})
    add_dependencies(korva_all ${lib})
  endforeach()
endfunction()
