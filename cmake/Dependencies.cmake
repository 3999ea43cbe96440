# Outside libraries, all from the distribution's -dev packages.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(Threads REQUIRED)

# Expat built for UTF-16 text. The static archive keeps its symbols out of our export
# table, so a host that loads the 8-bit Expat as well sees no clash.
find_library(EXPATW_STATIC NAMES libexpatw.a REQUIRED)
add_library(kor_expatw INTERFACE)
target_link_libraries(kor_expatw INTERFACE ${EXPATW_STATIC})
target_compile_definitions(kor_expatw INTERFACE XML_UNICODE)
target_link_options(kor_expatw INTERFACE -Wl,--exclude-libs,libexpatw.a)

# The parser run time, position-independent so that it can live in a shared library.
find_library(ANTLR_PIC NAMES libantlr-pic.a REQUIRED)
find_path(ANTLR_INCLUDE_DIR antlr/AST.hpp REQUIRED)
find_program(RUNANTLR runantlr REQUIRED)
find_package(FLEX REQUIRED)
add_library(kor_antlr INTERFACE)
target_link_libraries(kor_antlr INTERFACE ${ANTLR_PIC})
target_include_directories(kor_antlr SYSTEM INTERFACE ${ANTLR_INCLUDE_DIR})
target_link_options(kor_antlr INTERFACE -Wl,--exclude-libs,libantlr-pic.a)

if(KOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
