# Writes the assembly file through which the program binds to a shared library the first time it
# calls one of its functions, instead of when it starts (run with cmake -P):
#   NM       the nm of the build
#   LIBRARY  the library (its file), SONAME the name the program opens it by
#   OTHERS   libraries linked ahead of it, "|"-separated: what they define is theirs
#   INPUTS   the program's archives and objects, "|"-separated
#   OUTPUT   the assembly file
#
# Every function of the library that the inputs call and do not define themselves gets a hidden
# definition of its own name: a jump through a slot that first leads to a common entry, which
# saves the argument registers, has QxBindLazyLibrary (shell/LazyLibrary.cpp) open the library
# and fill every slot, and goes on to the library's function. All else in the file is local to
# it, so that a program may bind several libraries so. Vtables and type descriptions the
# inputs name get a hidden copy, filled from the library's at the same time: an object can only
# point at one after a constructor of the library ran, which went through a slot. Any other piece
# of the library's data the inputs name would tie the program to the library at start: the build
# stops and names it.
cmake_minimum_required(VERSION 3.25)

foreach(var NM LIBRARY SONAME INPUTS OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "LazyLibraryStubs: ${var} is not set")
  endif()
endforeach()

function(run_nm out)
  execute_process(COMMAND ${NM} -P ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "LazyLibraryStubs: ${NM} ${ARGN}: ${why}")
  endif()
  string(REPLACE ";" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The names on the lines of nm's output ("name type value size") whose type is one of `types`,
# without their version.
function(names_of out text types)
  string(REGEX MATCHALL "(^|\n)[^ \n]+ [${types}]" lines "${text}")
  list(TRANSFORM lines REPLACE "^\n?([^ @\n]+).*" "\\1")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

macro(remove_items list)
  if(${ARGC} GREATER 1)
    list(REMOVE_ITEM ${list} ${ARGN})
  endif()
endmacro()

# What the inputs need and do not define themselves, nor do the libraries ahead.
string(REPLACE "|" ";" inputs "${INPUTS}")
run_nm(text --extern-only ${inputs})
names_of(needed "${text}" "U")
names_of(defined "${text}" "A-TV-Za-z")
list(REMOVE_DUPLICATES needed)
remove_items(needed ${defined})
string(REPLACE "|" ";" others "${OTHERS}")
foreach(other IN LISTS others)
  run_nm(text -D --defined-only ${other})
  names_of(defined "${text}" "A-Za-z")
  remove_items(needed ${defined})
endforeach()

# Of that, the library's functions, and its data with their sizes.
run_nm(text -D --defined-only -S ${LIBRARY})
names_of(defined "${text}" "TWi")
set(rest ${needed})
remove_items(rest ${defined})
set(functions ${needed})
remove_items(functions ${rest})
string(REGEX MATCHALL "(^|\n)[^ \n]+ [DRBVG] [0-9a-f]+ [0-9a-f]+" data "${text}")
set(copies)
set(refused)
foreach(entry IN LISTS data)
  if(NOT entry MATCHES "^\n?([^ @\n]+)[^ ]* . [0-9a-f]+ ([0-9a-f]+)$" OR NOT CMAKE_MATCH_1 IN_LIST rest)
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  set("data_${name}" ${CMAKE_MATCH_2})
  if(name MATCHES "^_ZT[VI]")
    list(APPEND copies "${name}")
  else()
    list(APPEND refused "${name}")
  endif()
endforeach()
if(refused)
  list(JOIN refused " " refused)
  message(FATAL_ERROR "The program names data of ${SONAME}, which would load it at every start: ${refused}")
endif()
list(SORT functions)
list(SORT copies)

set(asm "# Written by cmake/LazyLibraryStubs.cmake from the program's archives and ${SONAME}.\n")
string(APPEND asm "\t.text\n")
set(index 0)
foreach(name IN LISTS functions)
  string(APPEND asm "\t.p2align 4\n\t.globl ${name}\n\t.hidden ${name}\n\t.type ${name}, @function\n"
    "${name}:\n\tjmp *.Lslots+${index}*8(%rip)\n\t.size ${name}, .-${name}\n")
  math(EXPR index "${index} + 1")
endforeach()

# Each slot's first target says which slot it is, then all go the same way.
set(index 0)
foreach(name IN LISTS functions)
  string(APPEND asm ".Lbind${index}:\n\tmovl $${index}, %r11d\n\tjmp .Lbind\n")
  math(EXPR index "${index} + 1")
endforeach()
# The arguments are in rdi rsi rdx rcx r8 r9 and xmm0-7, rax holds the number of vector registers of
# a variable argument list: all are kept across the binding. The stack is aligned to 16 bytes at
# the call, as the calling convention wants.
string(APPEND asm [=[
	.p2align 4
.Lbind:
	pushq %rbp
	movq %rsp, %rbp
	subq $192, %rsp
	movq %rdi, 0(%rsp)
	movq %rsi, 8(%rsp)
	movq %rdx, 16(%rsp)
	movq %rcx, 24(%rsp)
	movq %r8, 32(%rsp)
	movq %r9, 40(%rsp)
	movq %rax, 48(%rsp)
	movdqa %xmm0, 64(%rsp)
	movdqa %xmm1, 80(%rsp)
	movdqa %xmm2, 96(%rsp)
	movdqa %xmm3, 112(%rsp)
	movdqa %xmm4, 128(%rsp)
	movdqa %xmm5, 144(%rsp)
	movdqa %xmm6, 160(%rsp)
	movdqa %xmm7, 176(%rsp)
	movl %r11d, %edi
	leaq .Llibrary(%rip), %rsi
	call QxBindLazyLibrary
	movq %rax, %r11
	movq 0(%rsp), %rdi
	movq 8(%rsp), %rsi
	movq 16(%rsp), %rdx
	movq 24(%rsp), %rcx
	movq 32(%rsp), %r8
	movq 40(%rsp), %r9
	movq 48(%rsp), %rax
	movdqa 64(%rsp), %xmm0
	movdqa 80(%rsp), %xmm1
	movdqa 96(%rsp), %xmm2
	movdqa 112(%rsp), %xmm3
	movdqa 128(%rsp), %xmm4
	movdqa 144(%rsp), %xmm5
	movdqa 160(%rsp), %xmm6
	movdqa 176(%rsp), %xmm7
	leave
	jmp *%r11
]=])

string(APPEND asm "\t.data\n\t.p2align 3\n.Lslots:\n")
set(index 0)
foreach(name IN LISTS functions)
  string(APPEND asm "\t.quad .Lbind${index}\n")
  math(EXPR index "${index} + 1")
endforeach()
if(NOT functions)
  string(APPEND asm "\t.quad 0\n")
endif()

# The copies, and where each is with its size.
foreach(name IN LISTS copies)
  math(EXPR size "0x${data_${name}}")
  string(APPEND asm "\t.p2align 4\n\t.globl ${name}\n\t.hidden ${name}\n\t.type ${name}, @object\n"
    "\t.size ${name}, ${size}\n${name}:\n\t.zero ${size}\n")
endforeach()
string(APPEND asm "\t.p2align 3\n.Lcopies:\n")
foreach(name IN LISTS copies)
  math(EXPR size "0x${data_${name}}")
  string(APPEND asm "\t.quad ${name}, ${size}\n")
endforeach()
string(APPEND asm "\t.quad 0, 0\n")

# The library as the binder sees it (struct LazyLibrary): slots, copies, file name, names, the
# counts, and whether it is bound.
list(LENGTH functions count)
list(LENGTH copies copyCount)
string(APPEND asm "\t.p2align 3\n.Llibrary:\n\t.quad .Lslots, .Lcopies, .Lsoname, .Lnames\n"
  "\t.long ${count}, ${copyCount}, 0, 0\n")
# The names, one after the other: the functions' in the order of the slots, then the copies'.
string(APPEND asm "\t.section .rodata\n.Lsoname:\n\t.asciz \"${SONAME}\"\n.Lnames:\n")
foreach(name IN LISTS functions copies)
  string(APPEND asm "\t.asciz \"${name}\"\n")
endforeach()
string(APPEND asm "\t.section .note.GNU-stack,\"\",@progbits\n")

file(WRITE "${OUTPUT}" "${asm}")
