# Warnings for the project's own targets. Third-party headers come from imported targets,
# whose include folders CMake marks as system folders, so they stay quiet.
function(pm_project_target target)
  # -Wshadow=local is GCC's; clang (and so clang-tidy and clangd on compile_commands.json)
  # does not know it.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    -Wno-missing-field-initializers  # designated initialisers name only the options they set
    $<$<BOOL:${PARLEMONTIER_WERROR}>:-Werror>)
  target_compile_definitions(${target} PRIVATE QT_DISABLE_DEPRECATED_UP_TO=0x060000)
  # Line tables are enough to read a stack or a profile; full debug info cost about 40 % of
  # each compile.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
endfunction()

# A folder of links in the build tree that holds only the given paths of the source tree
# (ARGN, relative to it), for a target's include path: a target that sees only its own layer
# and the layers below cannot include a header above them; the compiler says "No such file".
# Sets <name>_ROOT.
function(pm_include_root name)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  foreach(path IN LISTS ARGN)
    cmake_path(GET path PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(REMOVE ${root}/${path})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  set(${name}_ROOT ${root} PARENT_SCOPE)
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

# The files of one folder are compiled together, up to eight in one unit: most of a file's
# compile is the Qt, QCoro and nlohmann headers it shares with its neighbours, so a folder's
# unit costs little more than its largest file. Files named APART are compiled alone: each
# defines a local helper of the same name as a neighbour of its folder. A file added to a
# folder that does the same fails to compile with "redefinition of …": rename the helper, or
# name the file here. A plain configure compiles file by file, so that compile_commands.json
# names every source for the tools (clangd, clang-tidy); scripts/test and CI turn units on.
option(PARLEMONTIER_UNITY "Compile the files of each folder together, eight at a time" OFF)
function(pm_unity target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "APART")
  if(NOT PARLEMONTIER_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(base ${target} SOURCE_DIR)
  set(apart)
  foreach(file IN LISTS arg_APART)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${base} OUTPUT_VARIABLE file)
    list(APPEND apart ${file})
  endforeach()
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${base} OUTPUT_VARIABLE source)
    if(NOT source MATCHES "\\.cpp$" OR source IN_LIST apart)
      continue()
    endif()
    cmake_path(GET source PARENT_PATH folder)
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR chunk "${count_${key}} / 8")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${chunk}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC takes every file of a unit but the first for a header, and warns of a coroutine's
  # frame that holds a type of the file's own unnamed namespace.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
