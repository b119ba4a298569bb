# AUTOMOC compiles a target's moc output in a file of its own, which parses the Qt headers (and
# QCustomPlot's, for the charts) once more for every target: in a cold build of unity batches
# that was a twelfth of the compile time. Here the headers that declare Q_OBJECT, Q_GADGET or
# Q_NAMESPACE are moc'ed by the build itself, and their output joins the target's sources, so it
# compiles inside the unity batches with headers already parsed. AUTOMOC still does the rest
# (sources that include their own .moc, .ui forms) and any header that gains one of those macros
# after the configuration: nothing is ever left out, it just compiles apart until the next one.
# A header that loses its macro gives an empty moc file, which compiles to nothing.
#
#   daxo_moc_in_batches(daxo_files)
function(daxo_moc_in_batches target)
  if(NOT DAXO_UNITY)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_source_dir ${target} SOURCE_DIR)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  set(_params ${_out}/parameters)
  set(_mocs)
  foreach(_header IN LISTS _sources)
    if(NOT _header MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _header BASE_DIRECTORY ${_source_dir} NORMALIZE)
    file(STRINGS ${_header} _declares REGEX "^[ \t]*Q_(OBJECT|GADGET|NAMESPACE)" LIMIT_COUNT 1)
    if(NOT _declares)
      continue()
    endif()
    # Subfolders of one target may hold headers of the same name.
    file(RELATIVE_PATH _name ${_source_dir} ${_header})
    string(REGEX REPLACE "[/.]" "_" _name "${_name}")
    # Not moc_*.cpp nor *.moc: AUTOMOC reads the unity batches and would take an include of
    # such a name for one of its own.
    set(_moc ${_out}/${_name}_meta.cpp)
    add_custom_command(OUTPUT ${_moc}
      COMMAND Qt6::moc @${_params} -o ${_moc} ${_header}
              --output-dep-file --dep-file-path ${_moc}.d
      DEPENDS ${_header} ${_params}
      DEPFILE ${_moc}.d
      COMMENT "moc ${_name} (${target})"
      VERBATIM)
    set_source_files_properties(${_header} PROPERTIES SKIP_AUTOMOC ON)
    set_source_files_properties(${_moc} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
    list(APPEND _mocs ${_moc})
  endforeach()
  if(NOT _mocs)
    return()
  endif()
  # The target's own macros and include folders, as AUTOMOC would pass them.
  set(_defs "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  set(_incs "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  file(GENERATE OUTPUT ${_params} CONTENT
    "$<$<BOOL:${_defs}>:-D$<JOIN:$<REMOVE_DUPLICATES:${_defs}>,\n-D>\n>$<$<BOOL:${_incs}>:-I$<JOIN:$<REMOVE_DUPLICATES:${_incs}>,\n-I>\n>")
  target_sources(${target} PRIVATE ${_mocs})
endfunction()
