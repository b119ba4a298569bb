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

# Test programs. Each test folder is still seen by the test runner as the executable of its own
# it once was (test_<name> for tests/<lib>/*.cpp and the DIRS subfolders that mirror the
# library's, test_<name>_integration for tests/<lib>/integration/*.cpp): its own ctest entries,
# labels and whole shuffled runs. But the folders of an area are compiled into one program
# (tests/CMakeLists.txt names them), so that GoogleTest's, Qt's and the program's headers are
# parsed, their templates generated and the libraries linked once for the area rather than
# once per folder; the program's main narrows each part to its folders (DAXO_TEST_DIRS, see
# tests/support/test_main.cpp). Every test runs in its own process, and each part twice more
# whole and shuffled; every test has its own temporary home.
#
#   daxo_test_program(NAME test_graph)           tests/CMakeLists.txt, before the folders
#   daxo_tests(NAME graph_drift PROGRAM test_graph DEPS daxo_graph_drift)   in a folder
#   daxo_test_programs_finish()                  tests/CMakeLists.txt, after them
function(daxo_test_program)
  cmake_parse_arguments(ARG "GUI" "NAME" "" ${ARGN})
  add_executable(${ARG_NAME})
  if(ARG_GUI)
    target_link_libraries(${ARG_NAME} PRIVATE daxo_test_main_gui GTest::gtest GTest::gmock)
    daxo_use_pch(${ARG_NAME} test_gui)
  else()
    target_link_libraries(${ARG_NAME} PRIVATE daxo_test_main GTest::gtest GTest::gmock)
    daxo_use_pch(${ARG_NAME} test_core)
  endif()
  set_target_properties(${ARG_NAME} PROPERTIES DAXO_TEST_GUI "${ARG_GUI}" DAXO_TEST_PARTS "")
  set_property(GLOBAL APPEND PROPERTY DAXO_TEST_PROGRAMS ${ARG_NAME})
endfunction()

function(daxo_tests)
  cmake_parse_arguments(ARG "GUI" "NAME;PROGRAM" "DEPS;DIRS" ${ARGN})
  if(NOT ARG_PROGRAM OR NOT TARGET ${ARG_PROGRAM})
    message(FATAL_ERROR "daxo_tests(${ARG_NAME}): PROGRAM must name a daxo_test_program")
  endif()
  get_target_property(_gui ${ARG_PROGRAM} DAXO_TEST_GUI)
  if((ARG_GUI AND NOT _gui) OR (_gui AND NOT ARG_GUI))
    message(FATAL_ERROR "daxo_tests(${ARG_NAME}): GUI tests need a GUI program and the others "
                        "one without widgets (${ARG_PROGRAM})")
  endif()
  file(RELATIVE_PATH _here ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(_kind unit integration)
    if(_kind STREQUAL "unit")
      set(_dirs ${_here})
      foreach(_sub ${ARG_DIRS})
        list(APPEND _dirs ${_here}/${_sub})
      endforeach()
      set(_part test_${ARG_NAME})
    else()
      set(_dirs ${_here}/integration)
      set(_part test_${ARG_NAME}_integration)
    endif()
    set(_sources "")
    foreach(_dir ${_dirs})
      file(GLOB _found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${_dir}/*.cpp
                                         ${PROJECT_SOURCE_DIR}/tests/${_dir}/*.h)
      list(APPEND _sources ${_found})
    endforeach()
    if(_sources)
      target_sources(${ARG_PROGRAM} PRIVATE ${_sources})
      target_link_libraries(${ARG_PROGRAM} PRIVATE ${ARG_DEPS})
      string(REPLACE ";" ":" _dirs "${_dirs}")
      set_property(TARGET ${ARG_PROGRAM} APPEND PROPERTY DAXO_TEST_PARTS
                   "${_part}|${_kind}|${_dirs}|${CMAKE_CURRENT_BINARY_DIR}")
    endif()
  endforeach()
endfunction()

# Runs where the programs were made: the build's moc of their headers and GoogleTest's
# discovery both have to be set up in the folder that defines the target.
function(daxo_test_programs_finish)
  get_property(_programs GLOBAL PROPERTY DAXO_TEST_PROGRAMS)
  get_property(_alone GLOBAL PROPERTY DAXO_TESTS_RUN_ALONE)
  foreach(_program ${_programs})
    get_target_property(_sources ${_program} SOURCES)
    daxo_autogen_follows_glob(${_program} "${_sources}")
    daxo_moc_in_batches(${_program})
    get_target_property(_parts ${_program} DAXO_TEST_PARTS)
    foreach(_entry ${_parts})
      string(REPLACE "|" ";" _entry "${_entry}")
      list(GET _entry 0 _part)
      list(GET _entry 1 _kind)
      list(GET _entry 2 _dirs)
      list(GET _entry 3 _workdir)
      # GoogleTest's discovery lists the program's tests through the target's emulator, read
      # when the discovery is set up: each part gets its own, which names its folders.
      set_property(TARGET ${_program} PROPERTY CROSSCOMPILING_EMULATOR
                   env DAXO_TEST_DIRS=${_dirs})
      set(_serial FALSE)
      if(_part IN_LIST _alone)
        set(_serial TRUE)
      endif()
      gtest_discover_tests(${_program}
        WORKING_DIRECTORY ${_workdir}
        TEST_LIST ${_part}_TESTS
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${_kind} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RUN_SERIAL ${_serial})
      # The whole part once more in one process, shuffled, in two orders: a test that passes
      # only in a process of its own leaks state into the next. The seeds are fixed (two that
      # a sweep of every part over many seeds passed), so CI fails when a change brings an
      # order dependence, never at random on one a fresh seed happens to meet; sweeping more
      # seeds by hand (DAXO_TEST_DIRS=... program --gtest_shuffle --gtest_random_seed=N, or the
      # whole program without DAXO_TEST_DIRS) is how further ones are found.
      foreach(_seed 1 2)
        add_test(NAME ${_part}.WholeShuffled${_seed}
                 COMMAND ${_program} --gtest_shuffle --gtest_random_seed=${_seed}
                 WORKING_DIRECTORY ${_workdir})
        set_tests_properties(${_part}.WholeShuffled${_seed} PROPERTIES
          LABELS "${_kind};whole" TIMEOUT 1200 RUN_SERIAL ${_serial}
          ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DAXO_TEST_DIRS=${_dirs}")
      endforeach()
    endforeach()
    set_property(TARGET ${_program} PROPERTY CROSSCOMPILING_EMULATOR)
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
