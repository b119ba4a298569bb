# Precompiled headers, shared. Most of a Debug compile here went into parsing the same Qt,
# QCustomPlot and GoogleTest headers again for every file (qcustomplot.h alone pulls in the
# whole of QtWidgets and QtGui through QtPrintSupport). A few base targets each build one
# precompiled header, and every library, test and program reuses the one of its kind, so the
# headers are parsed once per build instead of once per file.
#
# A reused header is only valid where the compile flags and the macros it mentions are the
# same as when it was built: the bases take the global flags like every other target, and each
# kind's base links what its users link that changes macros (GoogleTest's GTEST_HAS_PTHREAD).
# -Winvalid-pch (added by CMake) says so in the build log if one is ever refused.
#
#   daxo_pch_base(core LIBS Qt6::Core HEADERS <QString> <vector>)
#   daxo_use_pch(daxo_link core)
# Off by default for now (-DDAXO_PCH=ON to try): on the shared, overloaded build machine a
# Debug+sanitizer file compiled with them in 35-50 % less user time, but spent as much more
# system time faulting in the 160-210 MB headers, so the default build stays as it was until a
# cold build is measured whole on a quiet machine.
option(DAXO_PCH "Share precompiled headers across targets" OFF)
# ccache hashes a file's preprocessed text when its direct lookup misses; with this, GCC's -E
# names the precompiled header instead of failing over it, so those builds are cached too.
if(DAXO_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fpch-preprocess)
endif()

# What most files include, and no more: a header in here is loaded (and paged in) by every file
# of its kind, whether the file uses it or not, so whole-module headers (<QtCore/QtCore>,
# <QtWidgets/QtWidgets>) cost more than they save.
set(DAXO_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <limits> <map>
                 <memory> <optional> <string> <string_view> <utility> <vector>)
set(DAXO_PCH_CORE ${DAXO_PCH_STD} <QByteArray> <QCoreApplication> <QDateTime> <QDir>
                  <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QList> <QLoggingCategory> <QObject>
                  <QPointer> <QSaveFile> <QStandardPaths> <QString> <QStringList> <QTimer>)
set(DAXO_PCH_GUI ${DAXO_PCH_CORE} <QAction> <QApplication> <QCheckBox> <QCloseEvent> <QComboBox>
                 <QDialog> <QFileDialog> <QGroupBox> <QHBoxLayout> <QHeaderView> <QKeyEvent>
                 <QLabel> <QLineEdit> <QMenu> <QPushButton> <QRadioButton> <QScreen>
                 <QTableWidget> <QToolBar> <QVBoxLayout> <QWidget>)
# qcustomplot.h reads the whole of QtPrintSupport, QtWidgets and QtGui: only the chart libraries
# that include it take it precompiled.
set(DAXO_PCH_CHART ${DAXO_PCH_GUI} <qcustomplot.h>)
set(DAXO_PCH_GUI_LIBS Qt6::Core Qt6::Gui Qt6::Widgets)
set(DAXO_PCH_CHART_LIBS ${DAXO_PCH_GUI_LIBS} Qt6::PrintSupport)

function(daxo_pch_base kind)
  if(NOT DAXO_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  set(_stub ${PROJECT_BINARY_DIR}/daxo_pch/${kind}.cpp)
  if(NOT EXISTS ${_stub})
    file(WRITE ${_stub} "// Builds the shared precompiled header of this kind.\n")
  endif()
  add_library(daxo_pch_${kind} OBJECT ${_stub})
  set_target_properties(daxo_pch_${kind} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(daxo_pch_${kind} PRIVATE ${ARG_LIBS})
  target_precompile_headers(daxo_pch_${kind} PRIVATE ${ARG_HEADERS})
  set_property(GLOBAL PROPERTY DAXO_PCH_LIBS_${kind} "${ARG_LIBS}")
endfunction()

# The kind's include folders come along so that the header could still be read as text.
function(daxo_use_pch target kind)
  if(NOT DAXO_PCH)
    return()
  endif()
  get_property(_libs GLOBAL PROPERTY DAXO_PCH_LIBS_${kind})
  foreach(_lib ${_libs})
    target_include_directories(${target} SYSTEM PRIVATE
      $<TARGET_PROPERTY:${_lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(${target} REUSE_FROM daxo_pch_${kind})
  # AUTOMOC's own file holds nothing once the headers' moc output compiles in the unity batches
  # (cmake/DaxoMoc.cmake); loading the header there cost seconds of page faults for no code.
  if(DAXO_UNITY)
    set_source_files_properties(
      ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# The program's own bases; the tests add theirs (tests/CMakeLists.txt).
daxo_pch_base(core LIBS Qt6::Core HEADERS ${DAXO_PCH_CORE})
daxo_pch_base(gui LIBS ${DAXO_PCH_GUI_LIBS} HEADERS ${DAXO_PCH_GUI})
daxo_pch_base(chart LIBS ${DAXO_PCH_CHART_LIBS} HEADERS ${DAXO_PCH_CHART})
