# Declaring libraries and programs. Every library of the tree goes through
# winzelk_library so that the include path is set one way, the shared precompiled
# headers are reused, and a logic library can never reach the window layer.
#
# winzelk_library(<name> LOGIC|WIDGETS [STATIC|SHARED|MODULE]
#                 SOURCES <file>... [DEPS <target>...] [PRIVATE_DEPS <target>...])
#   LOGIC    plain classes, testable without a window: no Qt Gui or Widgets, not
#            directly and not through any of its dependencies (checked when the
#            configuration ends; it fails otherwise).
#   WIDGETS  windows; the name ends in _widgets (a MODULE is a plug-in and keeps
#            the file name it is loaded by).
#   DEPS are linked publicly, PRIVATE_DEPS privately. STATIC is the default.
#   Headers are included by their path from the top: "platform/inifile.h".
#
# winzelk_program(<name> SOURCES <file>... [DEPS <target>...])
#   A program or helper executable, compiled with the window headers precompiled.

set(WINZELK_WINDOW_TARGETS Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::OpenGL
  Qt6::OpenGLWidgets Qt::Gui Qt::Widgets Qt::PrintSupport)

# Off by default: CMake names a precompiled header by its absolute path, so each
# clone compiles its own and no clone's objects are reused by another; with unity
# batches the headers are parsed once per batch anyway.
option(WINZELK_PCH "Precompile the shared Qt, standard library and client headers" OFF)
# Files of one target compiled in batches, each batch one translation unit: the
# heavy Qt headers are then parsed once per batch instead of once per file. Names
# local to a file (anonymous namespaces, statics) must therefore be unique within
# its target: tools/unity-clashes lists any that are not, for every target, so a
# clash is found before a new file shifts the batches onto it.
option(WINZELK_UNITY "Compile the files of each target in batches" ON)
set(WINZELK_UNITY_BATCH 8 CACHE STRING "Files per batch of a unity build")
if(WINZELK_UNITY)
  # A batch includes its files, so a test fixture in an anonymous namespace would
  # be reported as used from a "header"; inside one file that is what we mean.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

# One precompiled header per kind of target, compiled once in a small anchor
# target and reused by every library, program and test of that kind.
function(_winzelk_pch_anchor kind)
  set(anchor winzelk_pch_${kind})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${anchor}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiles the shared precompiled header once.\n")
  endif()
  add_library(${anchor} OBJECT ${source})
  set_target_properties(${anchor} PROPERTIES AUTOMOC OFF)
  # Only what every user of the header defines too: a definition the anchor has and
  # a user lacks (QT_GUI_LIB in a logic test) would make the compiler drop the
  # header. The window and client headers are found by their include folders.
  cmake_parse_arguments(A "" "" "LINK;INCLUDE_FROM" ${ARGN})
  target_link_libraries(${anchor} PRIVATE ${A_LINK})
  foreach(from IN LISTS A_INCLUDE_FROM)
    target_include_directories(${anchor} SYSTEM PRIVATE
      $<TARGET_PROPERTY:${from},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  # Named from the top, not by its absolute path: the generated header then reads
  # the same in every clone and the compiler cache can share it.
  target_include_directories(${anchor} PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(${anchor} PRIVATE "<cmake/pch/${kind}.h>")
endfunction()

# Test code is run, not stepped through: compiled without optimisation or debug
# information it builds in about half the time. Every target on the tests'
# precompiled header gets the same options, or the header would not match.
# Sanitizer builds keep their own.
set(WINZELK_TEST_OPTIONS "")
if(NOT WINZELK_SANITIZE AND NOT WINZELK_TSAN)
  set(WINZELK_TEST_OPTIONS -O0 -g0)
endif()

if(WINZELK_PCH)
  set(from Qt6::Gui Qt6::Widgets PkgConfig::MARIADB)
  _winzelk_pch_anchor(logic LINK Qt6::Core INCLUDE_FROM ${from})
  _winzelk_pch_anchor(widgets LINK Qt6::Core INCLUDE_FROM ${from})
  _winzelk_pch_anchor(tests LINK Qt6::Core GTest::gtest GTest::gmock INCLUDE_FROM ${from})
  target_compile_options(winzelk_pch_tests PRIVATE ${WINZELK_TEST_OPTIONS})
endif()

function(winzelk_library name)
  cmake_parse_arguments(L "LOGIC;WIDGETS;STATIC;SHARED;MODULE" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "winzelk_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  if(L_LOGIC AND L_WIDGETS OR NOT L_LOGIC AND NOT L_WIDGETS)
    message(FATAL_ERROR "winzelk_library(${name}): say LOGIC or WIDGETS")
  endif()
  set(type STATIC)
  foreach(t SHARED MODULE)
    if(L_${t})
      set(type ${t})
    endif()
  endforeach()
  if(L_LOGIC)
    set(kind LOGIC)
    if(name MATCHES "_widgets$")
      message(FATAL_ERROR "winzelk_library(${name}): a logic library has a plain name, no _widgets")
    endif()
  else()
    set(kind WIDGETS)
    if(NOT type STREQUAL "MODULE" AND NOT name MATCHES "_widgets$")
      message(FATAL_ERROR "winzelk_library(${name}): a window library's name ends in _widgets")
    endif()
  endif()

  add_library(${name} ${type} ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES WINZELK_KIND ${kind})
  set_property(GLOBAL APPEND PROPERTY WINZELK_LIBRARIES ${name})
  _winzelk_check_links(${name} ${type})
endfunction()

# Each library links what it calls, not what its programs happen to link beside it.
# A shared library or plug-in is linked with no symbol left open; a static library
# gets a probe program holding all of its objects and linking only what the library
# declares, which fails to link when the library calls into one it does not name.
# Sanitizer and fuzz builds leave the check to the plain build (their runtime's
# symbols come with the program).
option(WINZELK_LINK_CHECK "Check that every library links what it calls" ON)
function(_winzelk_check_links name type)
  if(NOT WINZELK_LINK_CHECK OR WINZELK_SANITIZE OR WINZELK_TSAN OR WINZELK_FUZZ)
    return()
  endif()
  if(NOT type STREQUAL "STATIC")
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    return()
  endif()
  if(NOT TARGET winzelk_link_probe)
    set(source ${CMAKE_BINARY_DIR}/winzelk_link_probe.cpp)
    # Weak: a library with a main of its own (the test mains) keeps it.
    file(CONFIGURE OUTPUT ${source} CONTENT
      "// Links a static library whole: every object, nothing else but its dependencies.\n__attribute__((weak)) int main() { return 0; }\n")
    add_library(winzelk_link_probe OBJECT ${source})
    set_target_properties(winzelk_link_probe PROPERTIES AUTOMOC OFF)
  endif()
  add_executable(${name}_links $<TARGET_OBJECTS:winzelk_link_probe>)
  target_link_libraries(${name}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  set_target_properties(${name}_links PROPERTIES AUTOMOC OFF
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link-check)
endfunction()

function(winzelk_program name)
  cmake_parse_arguments(P "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${P_DEPS})
  set_target_properties(${name} PROPERTIES WINZELK_KIND PROGRAM)
endfunction()

# The targets an entry of a link list names: generator expressions of the kind
# $<LINK_ONLY:x> give x, directory markers and plain files give nothing.
function(_winzelk_link_targets out)
  set(result "")
  foreach(item IN LISTS ARGN)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item MATCHES "^::@" OR item MATCHES "^\\$<" OR NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased "${item}" ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    list(APPEND result ${item})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Depth-first walk of what <target> links; sets <out> to the chain that reaches one
# of <sought> or a library of kind <sought> ("a -> b -> Qt6::Widgets"), empty when
# none does.
function(_winzelk_find_link target sought out)
  set(visited ${target})
  set(stack ${target})
  set(parent_of_${target} "")
  while(stack)
    list(POP_BACK stack current)
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    _winzelk_link_targets(deps ${links})
    foreach(dep IN LISTS deps)
      if(dep IN_LIST visited)
        continue()
      endif()
      list(APPEND visited ${dep})
      set(parent_of_${dep} ${current})
      get_target_property(dep_kind ${dep} WINZELK_KIND)
      if(dep IN_LIST sought OR dep_kind IN_LIST sought)
        set(chain ${dep})
        set(node ${current})
        while(node)
          list(PREPEND chain ${node})
          set(node ${parent_of_${node}})
        endwhile()
        list(JOIN chain " -> " text)
        set(${out} "${text}" PARENT_SCOPE)
        return()
      endif()
      list(APPEND stack ${dep})
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(_winzelk_check_layering)
  get_property(libraries GLOBAL PROPERTY WINZELK_LIBRARIES)
  set(errors "")
  foreach(library IN LISTS libraries)
    get_target_property(kind ${library} WINZELK_KIND)
    if(kind STREQUAL "LOGIC")
      _winzelk_find_link(${library} "${WINZELK_WINDOW_TARGETS};WIDGETS" path)
      if(path)
        string(APPEND errors "  logic library ${library} links the window layer: ${path}\n")
      endif()
    endif()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Layering: a LOGIC library may not link Qt Gui, Qt Widgets or a "
      "WIDGETS library (move the window code into a *_widgets library):\n${errors}")
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _winzelk_check_layering)

# Once the whole tree is known, every target that uses Qt reuses the precompiled
# header of its kind: tests (declared in cmake/Testing.cmake) the tests' one,
# windows and programs the widgets' one, the rest the logic one; and every target is
# compiled in batches when unity builds are on.
function(_winzelk_collect_targets dir out)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _winzelk_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Compiles a target's own .cpp files in batches: each batch is a generated file
# that includes its members by a path relative to itself, so it reads the same in
# every clone and the compiler cache can share it (CMake's own unity files name
# their members by absolute path). A member is then compiled only through its batch.
function(_winzelk_batch target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(members "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
    file(RELATIVE_PATH from_top ${PROJECT_SOURCE_DIR} ${source})
    string(FIND "${source}" "${CMAKE_BINARY_DIR}/" generated)
    if(NOT from_top MATCHES "^\\.\\." AND NOT generated EQUAL 0)
      list(APPEND members ${source})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES members)
  list(LENGTH members count)
  if(count EQUAL 0)
    return()
  endif()
  set(batch_dir ${binary_dir}/${target}_batches)
  set(batches "")
  set(index 0)
  set(text "")
  set(in_batch 0)
  foreach(member IN LISTS members)
    file(RELATIVE_PATH path ${batch_dir} ${member})
    string(APPEND text "#include \"${path}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL WINZELK_UNITY_BATCH)
      list(APPEND batches ${batch_dir}/batch${index}.cpp)
      file(CONFIGURE OUTPUT ${batch_dir}/batch${index}.cpp CONTENT "${text}" @ONLY)
      math(EXPR index "${index} + 1")
      set(text "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    list(APPEND batches ${batch_dir}/batch${index}.cpp)
    file(CONFIGURE OUTPUT ${batch_dir}/batch${index}.cpp CONTENT "${text}" @ONLY)
  endif()
  set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batches})
endfunction()

function(_winzelk_precompile_all)
  _winzelk_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^winzelk_pch_" OR
       NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(test OFF)
    if("GTest::gtest" IN_LIST links)
      set(test ON)
    endif()
    if(WINZELK_UNITY)
      _winzelk_batch(${target})
    endif()
    if(test)
      target_compile_options(${target} PRIVATE ${WINZELK_TEST_OPTIONS})
    endif()
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(NOT WINZELK_PCH OR reuse OR own)
      continue()
    endif()
    _winzelk_find_link(${target} "Qt6::Core" qt)
    if(NOT qt)
      continue()
    endif()
    get_target_property(kind ${target} WINZELK_KIND)
    if(test)
      set(pch tests)
    elseif(kind STREQUAL "WIDGETS" OR kind STREQUAL "PROGRAM" OR type STREQUAL "EXECUTABLE")
      set(pch widgets)
    else()
      set(pch logic)
    endif()
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM winzelk_pch_${pch})
    # The moc collection file of a target is mostly empty: loading the header there
    # would cost more than it saves.
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _winzelk_precompile_all)
