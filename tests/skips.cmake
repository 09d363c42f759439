# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# cmake -DLOG=<ctest's LastTest.log> -P skips.cmake
#
# Run by ctest once the tests are done: prints why each skipped test was
# skipped, as GoogleTest gave it in the test's output, which ctest's summary
# does not show.
if(NOT EXISTS "${LOG}")
	return()
endif()
file(READ "${LOG}" log)
set(reasons "")
string(FIND "${log}" ": Skipped\n" start)
while(start GREATER -1)
	math(EXPR start "${start} + 10")
	string(SUBSTRING "${log}" ${start} -1 log)
	string(FIND "${log}" "\n[  SKIPPED ] " end)
	if(end EQUAL -1)
		break()
	endif()
	string(SUBSTRING "${log}" 0 ${end} reason)
	string(REPLACE "\n" "\n\t  " reason "${reason}")
	math(EXPR end "${end} + 14")
	string(SUBSTRING "${log}" ${end} -1 log)
	string(REGEX MATCH "^[^ \n]+" name "${log}")
	string(APPEND reasons "\t${name}:\n\t  ${reason}\n")
	string(FIND "${log}" ": Skipped\n" start)
endwhile()
if(reasons)
	message("Why they were skipped:\n${reasons}")
endif()
