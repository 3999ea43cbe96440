# Joins the grammar fragments, in file-name order, into the one grammar that the parser
# generator reads.
#
# Usage: cmake -DFRAGMENT_DIR=... -DOUTPUT=... -P join_grammar.cmake
file(GLOB fragments ${FRAGMENT_DIR}/*.g)
list(SORT fragments)
set(grammar "")
foreach(fragment ${fragments})
  file(READ ${fragment} text)
  string(APPEND grammar "${text}\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "${grammar}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
