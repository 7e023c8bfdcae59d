# Warnings for the project's own targets. Third-party headers come from imported targets,
# whose include folders CMake marks as system folders, so they stay quiet.
function(pm_project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
    -Wno-missing-field-initializers  # designated initialisers name only the options they set
    $<$<BOOL:${PARLEMONTIER_WERROR}>:-Werror>)
  target_compile_definitions(${target} PRIVATE QT_DISABLE_DEPRECATED_UP_TO=0x060000)
  # Line tables are enough to read a stack or a profile; full debug info cost about 40 % of
  # each compile (the precompiled header carries it into every file).
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
endfunction()

# Every file of a folder tree, found anew when the tree changes, so that adding a unit
# needs no edit of a shared list.
function(pm_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The heavy, stable headers every file of a target sees: precompiled by default, the fastest
# cold build. A work tree built through a compiler cache sets PARLEMONTIER_PCH=OFF: the cache
# then hashes the few headers a file names instead of a precompiled header of several hundred
# megabytes on every compile, and one tree's objects serve another's. The headers are named as
# includes, not paths, so that either form is the same in every tree.
option(PARLEMONTIER_PCH "Precompile the common headers (off: include them in every file)" ON)
function(pm_common_headers target)
  if(ARGV1 STREQUAL "REUSE_FROM")
    if(PARLEMONTIER_PCH)
      target_precompile_headers(${target} REUSE_FROM ${ARGV2})
    else()
      get_target_property(headers ${ARGV2} PM_COMMON_HEADERS)
      pm_common_headers(${target} ${headers})
    endif()
    return()
  endif()
  set(headers ${ARGN})
  set_target_properties(${target} PROPERTIES PM_COMMON_HEADERS "${headers}")
  if(PARLEMONTIER_PCH)
    target_precompile_headers(${target} PRIVATE ${headers})
  else()
    foreach(header IN LISTS headers)
      string(REGEX REPLACE "^<(.*)>$" "\\1" header "${header}")
      target_compile_options(${target} PRIVATE "SHELL:-include ${header}")
    endforeach()
  endif()
endfunction()
