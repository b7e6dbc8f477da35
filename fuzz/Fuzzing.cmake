# The fuzz build: clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer over every library, so the readers the targets drive
# are instrumented too. Included before the libraries are defined.
option(WINZELK_FUZZ "Build the fuzz targets with libFuzzer and the sanitizers (clang only)" OFF)
if(WINZELK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WINZELK_FUZZ needs clang (the fuzz preset sets clang-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
