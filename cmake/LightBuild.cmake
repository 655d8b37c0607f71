# Keeping the build light. Every clean build and every CI run compiles the
# whole tree, so the build skips work that buys nothing (README, "Build time"):
#
# - Unity builds (QIRO_UNITY_BUILD): the sources of each library and program
#   compile in a few combined units (qiro_unity_build()), so the headers they
#   share are parsed, and the templates they share instantiated, once per
#   unit instead of once per file.
# - Debug information is line tables only (-g1) unless QIRO_FULL_DEBUG_INFO
#   is on: backtraces, crash and sanitizer reports still name functions,
#   files and lines, and the compiler spends about half the time on a unit
#   that it spends with full debug information (-g).
# - Test code compiles without optimisation; the libraries the tests exercise
#   stay as built (tests/CMakeLists.txt).
# - QML compiles to byte code, not to C++ (src/views/CMakeLists.txt).
#
# QIRO_UNITY_BUILD=OFF compiles every file on its own, for example to check
# that each one includes what it uses.
option(QIRO_FULL_DEBUG_INFO "Full debug information (-g: variables and types) instead of line tables" OFF)
if(NOT QIRO_FULL_DEBUG_INFO)
  foreach(config RELWITHDEBINFO DEBUG)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
endif()

option(QIRO_UNITY_BUILD "Compile the sources of each library and program in a few combined units" ON)

# Sources per combined unit: larger units cost less processor time in all,
# smaller ones rebuild less after an edit and keep more cores busy.
set(QIRO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per combined unit of a unity build")

# qiro_unity_build(<target>...): compile the targets' sources in combined units.
# Files of one target then share one scope, so helpers in anonymous namespaces
# need names of their own within the target. GCC's -Wsubobject-linkage spares
# types defined in the file being compiled, but in a combined unit each source
# is an included file, so every class (a coroutine's frame among them) that
# holds a lambda or a type of an anonymous namespace would warn; the warning
# is off for these targets.
function(qiro_unity_build)
  if(QIRO_UNITY_BUILD)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QIRO_UNITY_BATCH_SIZE})
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endforeach()
  endif()
endfunction()
