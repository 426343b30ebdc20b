# Fails unless the folder SEEDS holds at least one file: every fuzz target starts from seeds of its own.
file(GLOB seeds "${SEEDS}/*")
if(NOT seeds)
  message(FATAL_ERROR "no seed corpus in ${SEEDS}: add a few valid inputs of the target there")
endif()
