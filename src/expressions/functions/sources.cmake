target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/arithmetic/arithmetic_operators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/math/math_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/math/powers_of_ten.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bits/bit_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measures/argument_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measures/string_measures.cpp
)
