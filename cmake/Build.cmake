# How every target of the tree is compiled and linked: compiler cache, linker,
# warnings, sanitizers. Included once from the top CMakeLists.txt.

# The compiler cache is shared by every clone on the machine: paths under the
# repository's root are hashed relative to it and the working folder is left out,
# so a fresh clone in another folder reuses the objects of this one. The settings
# travel with each compile line, so any way of building (tools/build, presets, an
# IDE) uses the cache the same way.
option(WINZELK_CCACHE "Compile through ccache when it is installed" ON)
find_program(WINZELK_CCACHE_PROGRAM ccache)
if(WINZELK_CCACHE AND WINZELK_CCACHE_PROGRAM)
  # Room for two build trees of every kind (plain and sanitized) with margin.
  set(WINZELK_CCACHE_MAXSIZE "8G" CACHE STRING "Size limit of the compiler cache")
  set(launcher env
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    CCACHE_NOHASHDIR=1
    CCACHE_MAXSIZE=${WINZELK_CCACHE_MAXSIZE}
    # Precompiled headers are cacheable only with these.
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${WINZELK_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  # The cache sees through a precompiled header only when it is named in the
  # preprocessed text.
  add_compile_options(-fpch-preprocess)
endif()

# A faster linker where Debian has one; the default otherwise.
set(WINZELK_LINKER "auto" CACHE STRING "Linker: auto, mold, lld or default")
set(linker "")
if(WINZELK_LINKER STREQUAL "auto")
  foreach(candidate mold lld)
    if(candidate STREQUAL "lld")
      find_program(WINZELK_LINKER_PROGRAM_lld NAMES ld.lld)
    else()
      find_program(WINZELK_LINKER_PROGRAM_${candidate} NAMES ${candidate})
    endif()
    if(WINZELK_LINKER_PROGRAM_${candidate})
      set(linker ${candidate})
      break()
    endif()
  endforeach()
elseif(NOT WINZELK_LINKER STREQUAL "default")
  set(linker ${WINZELK_LINKER})
endif()
if(linker)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${linker})
  check_cxx_source_compiles("int main() { return 0; }" WINZELK_LINKER_WORKS_${linker})
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(WINZELK_LINKER_WORKS_${linker})
    add_link_options(-fuse-ld=${linker})
    message(STATUS "Linking with ${linker}")
  endif()
endif()

# Warnings are errors in every build, the developer's as CI's: the compiler cache
# keys on the flags, so one set of flags lets each reuse the other's objects.
option(WINZELK_WERROR "Treat warnings as errors" ON)
# A class with virtual functions deleted through a base without a virtual
# destructor leaks its members; std::unique_ptr's deleter hides that from
# -Wdelete-non-virtual-dtor (it sits in a system header), so the classes are checked.
add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor)
if(WINZELK_WERROR)
  # GCC 12 reports false maybe-uninitialized positives inside std::optional of Qt
  # types at -O2; they stay warnings. Clang (the fuzz build) has no such warning.
  add_compile_options(-Werror $<$<CXX_COMPILER_ID:GNU>:-Wno-error=maybe-uninitialized>)
endif()

# Address and undefined-behaviour sanitizers over the whole tree (tools/test
# --sanitize, the asan preset).
option(WINZELK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(WINZELK_SANITIZE)
  set(flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${flags})
  add_link_options(${flags})
endif()

# ThreadSanitizer over the whole tree (tools/test --tsan, the tsan preset): the
# tests labelled `threads` run the code that shares data between threads.
option(WINZELK_TSAN "Build with ThreadSanitizer" OFF)
if(WINZELK_TSAN)
  if(WINZELK_SANITIZE)
    message(FATAL_ERROR "WINZELK_TSAN and WINZELK_SANITIZE cannot be combined")
  endif()
  set(flags -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${flags})
  add_link_options(${flags})
endif()
