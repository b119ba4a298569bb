# An edition is the same program with another application title compiled in; the window
# title, the settings key and the edition number all follow from that title at run time.
#
#   daxo_add_edition(daxo-tools "DAXO Tools")
function(daxo_add_edition target title)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
  target_compile_definitions(${target} PRIVATE DAXO_APPLICATION_TITLE="${title}")
  target_link_libraries(${target} PRIVATE daxo_app_libs)
  daxo_use_pch(${target} gui)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  # Loaded at their first use, from beside the executable (platform/ProgramModules.h).
  add_dependencies(${target} daxo_media daxo_xls daxo_net)
endfunction()
