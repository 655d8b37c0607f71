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
# - Precompiled Qt, QCoro and standard headers, one per set of compiler
#   options, and moc output compiled inside its class's unit (below).
# - lld links (QIRO_LINKER).
#
# QIRO_UNITY_BUILD=OFF compiles every file on its own, for example to check
# that each one includes what it uses.
option(QIRO_FULL_DEBUG_INFO "Full debug information (-g: variables and types) instead of line tables" OFF)
if(NOT QIRO_FULL_DEBUG_INFO)
  foreach(config RELWITHDEBINFO DEBUG)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
endif()

# The linker: lld links a test program in about a fifth of the processor
# time GNU ld takes. QIRO_LINKER names what -fuse-ld= gets (empty: the
# compiler's default); a linker the compiler cannot use is left out.
set(QIRO_LINKER "lld" CACHE STRING "Linker for -fuse-ld= (empty: the compiler's default)")
if(QIRO_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${QIRO_LINKER}" QIRO_LINKER_WORKS)
  if(QIRO_LINKER_WORKS)
    add_link_options("-fuse-ld=${QIRO_LINKER}")
  else()
    message(STATUS "Linker ${QIRO_LINKER} not usable: the compiler's default links")
  endif()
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

# Precompiled headers (QIRO_PRECOMPILED_HEADERS): the Qt, QCoro and standard
# headers most files include are parsed once per set of compiler options
# instead of once per combined unit, test and benchmark (a test's own code
# spends about two thirds of its compile time in them). A set is the
# precompiled header of a small host target, qiro_pch_<set>, whose options
# match those of the targets that reuse it (qiro_use_precompiled_headers());
# GCC checks the match and compiles a file without the header when the
# options differ. Only outside headers go in: an edit of Qiro's own headers
# never rebuilds every file.
option(QIRO_PRECOMPILED_HEADERS "Parse the common Qt, QCoro and standard headers once per set of compiler options" ON)

set(QIRO_PCH_CORE_HEADERS
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QMap> <QMutex> <QNetworkAccessManager>
  <QNetworkReply> <QNetworkRequest> <QObject> <QPointer> <QRegularExpression> <QSet> <QString>
  <QStringList> <QTimer> <QUrl> <QUuid> <QVariant>
  <qcoro/qcorotask.h> <qcoro/qcorofuture.h>
  <algorithm> <functional> <memory> <optional> <utility>)
set(QIRO_PCH_VIEW_HEADERS
  <QAbstractListModel> <QColor> <QGuiApplication> <QImage> <QPainter> <QQmlEngine> <QQuickItem>
  <QQuickWindow> <QRect> <QSize> <QSortFilterProxyModel>)
set(QIRO_PCH_TEST_HEADERS
  <QElapsedTimer> <QImage> <QProcess> <QSignalSpy> <QTemporaryDir> <QTest>)

# qiro_precompiled_header_set(<set> LIBS <libraries> HEADERS <headers>
#                             [OPTIONS <compile options>])
# makes the host qiro_pch_<set>, compiled as the targets that link LIBS are.
function(qiro_precompiled_header_set set)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS;OPTIONS" ${ARGN})
  if(NOT QIRO_PRECOMPILED_HEADERS)
    return()
  endif()
  add_library(qiro_pch_${set} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch-host.cpp)
  target_link_libraries(qiro_pch_${set} PRIVATE ${ARG_LIBS})
  target_compile_options(qiro_pch_${set} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(qiro_pch_${set} PRIVATE ${ARG_HEADERS})
  set_target_properties(qiro_pch_${set} PROPERTIES AUTOMOC OFF)
endfunction()

# qiro_use_precompiled_headers(<set> <target>...): the targets include the
# set's precompiled header. Their collected moc unit does not: it is mostly
# empty (sources include their moc output), and loading the header costs a
# few seconds per unit.
function(qiro_use_precompiled_headers set)
  if(QIRO_PRECOMPILED_HEADERS)
    foreach(target IN LISTS ARGN)
      target_precompile_headers(${target} REUSE_FROM qiro_pch_${set})
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endforeach()
  endif()
endfunction()

# The optimised sets: the libraries and programs without Qt Quick, and those
# with it.
qiro_precompiled_header_set(core LIBS Qt6::Core Qt6::Network QCoro6::Core HEADERS ${QIRO_PCH_CORE_HEADERS})
qiro_precompiled_header_set(views
  LIBS Qt6::Quick Qt6::Qml Qt6::Widgets Qt6::Network QCoro6::Core
  HEADERS ${QIRO_PCH_CORE_HEADERS} ${QIRO_PCH_VIEW_HEADERS})
