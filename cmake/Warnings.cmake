# Every target of the project builds without warnings under these flags.
add_library(kor_warnings INTERFACE)
target_compile_options(kor_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
