# cmake -DCOMPILER=... -DSOURCE=... -DFLAGS="a|b|..." -P refusals.cmake
# The control must compile; each form must fail with an error in the source itself
# (not in a header, which the control would show).
set(forms TEXT_TO_ERROR_LOG BRACED_TEXT_TO_ERROR_LOG BYTES_TO_DAILY_FILE TEXT_TO_JOURNAL_FILE TEXT_TO_STANDARD_ERROR
  LINE_FROM_TEXT_UNESCAPED LINE_TEXT_REPLACED BYTES_MADE_EMPTY_AND_FILLED EXCHANGE_LINES_UNESCAPED DAILY_FILE_HANDLE
  JOURNAL_FILE_HANDLE)
string(REPLACE "|" ";" flags "${FLAGS}")
get_filename_component(name ${SOURCE} NAME)
set(failed "")
foreach(form CONTROL ${forms})
  execute_process(COMMAND ${COMPILER} ${flags} -fsyntax-only -DFORM_${form} ${SOURCE}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(form STREQUAL "CONTROL")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "the control does not compile:\n${out}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failed "${form} compiles")
  elseif(NOT out MATCHES "${name}:[0-9]+:[0-9]+: error")
    list(APPEND failed "${form} fails outside the form:\n${out}")
  else()
    message(STATUS "${form}: refused")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n" failed)
  message(FATAL_ERROR "${failed}")
endif()
