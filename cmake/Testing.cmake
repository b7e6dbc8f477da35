# winzelk_test(<name> SOURCES ... [LIBS ...] [NEEDS_DB] [GUI] [E2E] [LOCKS lock...])
# One CTest entry per test executable, named <subsystem>_<unit>_test.
# Labels: `unit` for tests that need nothing; otherwise `db` (uses the private MariaDB
# server, whose address tools/test passes through the environment), `gui` (windows,
# offscreen; gets a QApplication, the others a QCoreApplication), `e2e` (runs built
# programs as processes). Tests that create databases with fixed names (winzelk,
# tlgdb) take LOCKS winzelk_schema so they never run at the same time.
set(WINZELK_TEST_PREFIXES platform common mysqlaccess ws link quarim ilquent programs testsupport)

function(winzelk_test name)
  cmake_parse_arguments(T "NEEDS_DB;GUI;E2E" "" "SOURCES;LIBS;LOCKS" ${ARGN})
  string(REGEX MATCH "^[a-z]+" prefix "${name}")
  if(NOT prefix IN_LIST WINZELK_TEST_PREFIXES OR NOT name MATCHES "_test$")
    message(FATAL_ERROR "test ${name}: name it <subsystem>_<unit>_test, subsystem one of ${WINZELK_TEST_PREFIXES}")
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    set(main testsupport_main_widgets)
  else()
    set(main testsupport_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport ${main} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set(labels)
  if(T_NEEDS_DB)
    list(APPEND labels db)
  endif()
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  if(T_E2E)
    list(APPEND labels e2e)
  endif()
  if(NOT labels)
    set(labels unit)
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
