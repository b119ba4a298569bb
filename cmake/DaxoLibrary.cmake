# moc's own dependency file only lists the headers it saw last time, so a header that
# arrives later (a merge, a new class) would never be moc'ed in an existing build. When the
# globbed file list changes, dropping moc's output stamp makes the build run it again.
function(daxo_autogen_follows_glob target sources)
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.stamp)
  string(REPLACE ";" "\n" _list "${sources}")
  set(_old "")
  if(EXISTS ${_stamp})
    file(READ ${_stamp} _old)
  endif()
  if(NOT _old STREQUAL "${_list}")
    file(WRITE ${_stamp} "${_list}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# One library per source folder; DIRS names the folders (relative, "." for the folder itself)
# when a library is made of subfolders. Sources are globbed so that adding a file never means
# touching a CMakeLists.txt. Every library is static from the start, even while its folder is
# empty: a target that changed kind when its first source appeared left incremental builds
# with stale moc/rcc state.
#
#   daxo_library(NAME daxo_files DIRS files DEPS daxo_numeric Qt6::Core)
function(daxo_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;DIRS" ${ARGN})
  set(_sources "")
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  foreach(_dir ${ARG_DIRS})
    cmake_path(ABSOLUTE_PATH _dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    file(GLOB _found CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h ${_dir}/*.qrc ${_dir}/*.ui)
    list(APPEND _sources ${_found})
  endforeach()
  list(FILTER _sources EXCLUDE REGEX ".*/main\\.cpp$")
  set(_anchor ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_anchor.cpp)
  if(NOT EXISTS ${_anchor})
    file(WRITE ${_anchor} "// Keeps the library non-empty while its folder has no sources.\n")
  endif()
  add_library(${ARG_NAME} STATIC ${_sources} ${_anchor})
  daxo_autogen_follows_glob(${ARG_NAME} "${_sources}")
  daxo_moc_in_batches(${ARG_NAME})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  if("QCustomPlotQt6::QCustomPlotQt6" IN_LIST ARG_DEPS)
    daxo_use_pch(${ARG_NAME} chart)
  elseif("Qt6::Widgets" IN_LIST ARG_DEPS)
    daxo_use_pch(${ARG_NAME} gui)
  else()
    daxo_use_pch(${ARG_NAME} core)
  endif()
endfunction()

# One test executable per library folder under tests/: tests/<lib>/*.cpp (and the DIRS
# subfolders that mirror the library's) are unit tests, tests/<lib>/integration/*.cpp
# integration tests. Each test runs in its own process, and each binary twice more whole and
# shuffled; every test has its own temporary home (see tests/support/test_main.cpp).
function(daxo_tests)
  cmake_parse_arguments(ARG "GUI" "NAME" "DEPS;DIRS" ${ARGN})
  set(_main daxo_test_main)
  if(ARG_GUI)
    set(_main daxo_test_main_gui)
  endif()
  foreach(_kind unit integration)
    if(_kind STREQUAL "unit")
      set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
      set(_exe test_${ARG_NAME})
    else()
      set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/integration)
      set(_exe test_${ARG_NAME}_integration)
    endif()
    set(_sources "")
    set(_subdirs ${_dir})
    if(_kind STREQUAL "unit")
      foreach(_sub ${ARG_DIRS})
        list(APPEND _subdirs ${_dir}/${_sub})
      endforeach()
    endif()
    foreach(_sub ${_subdirs})
      file(GLOB _found CONFIGURE_DEPENDS ${_sub}/*.cpp ${_sub}/*.h)
      list(APPEND _sources ${_found})
    endforeach()
    if(_sources)
      add_executable(${_exe} ${_sources})
      daxo_autogen_follows_glob(${_exe} "${_sources}")
      daxo_moc_in_batches(${_exe})
      target_link_libraries(${_exe} PRIVATE ${ARG_DEPS} ${_main} GTest::gtest GTest::gmock)
      if(ARG_GUI)
        daxo_use_pch(${_exe} test_gui)
      else()
        daxo_use_pch(${_exe} test_core)
      endif()
      gtest_discover_tests(${_exe}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${_kind} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      # The whole binary once more in one process, shuffled, in two orders: a test that passes
      # only in a process of its own leaks state into the next. The seeds are fixed (two that
      # a sweep of every binary over many seeds passed), so CI fails when a change brings an
      # order dependence, never at random on one a fresh seed happens to meet; sweeping more
      # seeds by hand (--gtest_shuffle --gtest_random_seed=N) is how further ones are found.
      foreach(_seed 1 2)
        add_test(NAME ${_exe}.WholeShuffled${_seed}
                 COMMAND ${_exe} --gtest_shuffle --gtest_random_seed=${_seed})
        set_tests_properties(${_exe}.WholeShuffled${_seed} PROPERTIES
          LABELS "${_kind};whole" ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1200)
      endforeach()
    endif()
  endforeach()
endfunction()

# A module the program loads with QLibrary at first use (platform/ProgramModules.h): it shares
# only header-only interfaces with the program and needs no symbol of the executable, and it
# lands beside the executables, where the program looks for it first.
function(daxo_program_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    UNITY_BUILD OFF
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()
