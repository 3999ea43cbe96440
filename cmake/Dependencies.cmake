# Outside libraries, all from the distribution's -dev packages. A missing one stops the
# configuration with the name of the Debian package that holds it; scripts/deps.sh installs them
# all.
function(kor_missing what package)
  message(FATAL_ERROR "${what} was not found: install the Debian package ${package} "
                      "(scripts/deps.sh installs every package the build needs).")
endfunction()

# kor_find_package(Name DEBIAN-PACKAGE [arguments of find_package])
macro(kor_find_package name package)
  find_package(${name} ${ARGN})
  if(NOT ${name}_FOUND)
    kor_missing(${name} ${package})
  endif()
endmacro()

kor_find_package(PkgConfig pkg-config)
pkg_check_modules(ICU IMPORTED_TARGET icu-uc icu-i18n)
if(NOT ICU_FOUND)
  kor_missing("ICU" libicu-dev)
endif()
kor_find_package(ZLIB zlib1g-dev)
kor_find_package(JPEG libjpeg-dev)
kor_find_package(TIFF libtiff-dev)
find_package(Threads REQUIRED)

# Expat built for UTF-16 text. The static archive keeps its symbols out of our export
# table, so a host that loads the 8-bit Expat as well sees no clash.
find_library(EXPATW_STATIC NAMES libexpatw.a)
if(NOT EXPATW_STATIC)
  kor_missing("The UTF-16 Expat library libexpatw.a" libexpat1-dev)
endif()
add_library(kor_expatw INTERFACE)
target_link_libraries(kor_expatw INTERFACE ${EXPATW_STATIC})
target_compile_definitions(kor_expatw INTERFACE XML_UNICODE)
target_link_options(kor_expatw INTERFACE -Wl,--exclude-libs,libexpatw.a)

# The parser run time, position-independent so that it can live in a shared library.
find_library(ANTLR_PIC NAMES libantlr-pic.a)
find_path(ANTLR_INCLUDE_DIR antlr/AST.hpp)
if(NOT ANTLR_PIC OR NOT ANTLR_INCLUDE_DIR)
  kor_missing("The parser run time libantlr-pic.a" libantlr-dev)
endif()
find_program(RUNANTLR runantlr)
if(NOT RUNANTLR)
  kor_missing("The parser generator runantlr" antlr)
endif()
kor_find_package(FLEX flex)
add_library(kor_antlr INTERFACE)
target_link_libraries(kor_antlr INTERFACE ${ANTLR_PIC})
target_include_directories(kor_antlr SYSTEM INTERFACE ${ANTLR_INCLUDE_DIR})
target_link_options(kor_antlr INTERFACE -Wl,--exclude-libs,libantlr-pic.a)

if(KOR_BUILD_TESTS)
  kor_find_package(GTest "libgtest-dev and libgmock-dev")
  include(GoogleTest)
endif()
