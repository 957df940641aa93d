# Fails when the disassembly of a Windows DLL holds an aligned 32-byte move
# (vmovdqa, vmovaps or vmovapd with a ymm register) to or from the stack.
# mingw-w64's GCC assumes a 16-byte-aligned stack on Windows, yet may spill
# AVX registers with aligned 32-byte moves, which fault at run time; the
# build has the assembler write every aligned vector move as an unaligned
# one (TervolinOptions.cmake), and this check proves that it did.
# -DLIBRARY=path -DOBJDUMP=tool
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}"
  OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${LIBRARY} failed (${rc})")
endif()
# A dump without any ymm register would pass vacuously.
if(NOT dump MATCHES "%ymm")
  message(FATAL_ERROR "${LIBRARY} uses no ymm register: not an AVX2 build?")
endif()

string(REGEX MATCHALL "vmov(dqa|aps|apd) +[^\n]*" moves "${dump}")
set(stackMoves "")
foreach(move IN LISTS moves)
  if(move MATCHES "%ymm" AND move MATCHES "\\(%[re](sp|bp)[,)]")
    list(APPEND stackMoves "${move}")
  endif()
endforeach()
if(stackMoves)
  list(LENGTH stackMoves count)
  list(JOIN stackMoves "\n  " text)
  message(FATAL_ERROR "${LIBRARY}: ${count} aligned 32-byte move(s) on the stack:\n  ${text}")
endif()
