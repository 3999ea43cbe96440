target_sources(korkernel_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/blowfish.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blowfish_initial_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encryptable_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plain_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recode_journal.cpp
)
