# Warnings for the project's own targets. Third-party headers come from imported targets,
# whose include folders CMake marks as system folders, so they stay quiet.
function(pm_project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
    -Wno-missing-field-initializers  # designated initialisers name only the options they set
    $<$<BOOL:${PARLEMONTIER_WERROR}>:-Werror>)
  target_compile_definitions(${target} PRIVATE QT_DISABLE_DEPRECATED_UP_TO=0x060000)
  # Line tables are enough to read a stack or a profile; full debug info cost about 40 % of
  # each compile.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
endfunction()

# Every file of a folder tree, found anew when the tree changes, so that adding a unit
# needs no edit of a shared list.
function(pm_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Each file includes what it uses; nothing is included or precompiled for every file. Measured
# here with GCC: the module headers (QtCore, QtGui, QtWidgets, QtNetwork, QCoro, nlohmann)
# cost about 10 s of CPU in every file, 40 % of an App file and all of the empty moc file each
# suite has, and a precompiled header of them (about 350 MB) took as long to load as to parse.

# The sanitizer build (scripts/test --sanitize) instruments the program: the App library, the
# host and platform layers and the executable, at light optimisation. The suites, their
# support and the stand-in server are compiled exactly as in the normal build and only linked
# with the sanitizers' runtime, so a compiler cache serves them from the normal build.
set(PARLEMONTIER_SANITIZE "" CACHE STRING "Sanitizers the program is built with (e.g. address,undefined); empty: none")
if(PARLEMONTIER_SANITIZE)
  add_link_options(-fsanitize=${PARLEMONTIER_SANITIZE})
endif()
function(pm_program target)
  if(PARLEMONTIER_SANITIZE)
    target_compile_options(${target} PRIVATE -O1 -fsanitize=${PARLEMONTIER_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  endif()
endfunction()

# Every suite is a program of its own: gold links each in well under a second, the default
# linker in two to three (measured on a suite here), which over some 150 links and two builds
# is minutes of CI on two cores.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold PM_HAVE_GOLD)
if(PM_HAVE_GOLD)
  add_link_options(-fuse-ld=gold)
endif()
