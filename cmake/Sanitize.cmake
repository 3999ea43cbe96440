option(KOR_FUZZ "Build every object for libFuzzer (clang only), under AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KOR_FUZZ needs clang")
  endif()
  # The engine's objects carry the coverage counters the fuzzer steers by; only the fuzz
  # programs link the fuzzer's own main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(KOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
