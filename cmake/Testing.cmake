# winzelk_test(<name> SOURCES ... [LIBS ...] [NEEDS_DB] [GUI] [LOCKS lock...])
# GUI tests get a QApplication (offscreen), the others a QCoreApplication.
# One CTest entry per test executable. NEEDS_DB marks tests that use the private
# MariaDB server (tools/test passes its address through the environment). Tests that
# create databases with fixed names (winzelk, tlgdb) take LOCKS winzelk_schema so they
# never run at the same time.
function(winzelk_test name)
  cmake_parse_arguments(T "NEEDS_DB;GUI" "" "SOURCES;LIBS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    set(main testsupport_main_widgets)
  else()
    set(main testsupport_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport ${main} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set(labels unit)
  if(T_NEEDS_DB)
    set(labels db)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 300)
  if(T_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
  endif()
endfunction()

# winzelk_benchmark(<name> SOURCES ... [LIBS ...]): built only, never run by CTest.
function(winzelk_benchmark name)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} testsupport benchmark::benchmark)
endfunction()
