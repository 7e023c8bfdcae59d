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
