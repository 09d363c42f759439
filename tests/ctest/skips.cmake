# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# cmake -DREPORTS=<folder of GoogleTest's XML reports> -P skips.cmake
#
# Run by ctest once the tests are done: prints why each skipped test was
# skipped, as GoogleTest gave it, which ctest's summary does not show.  A
# skipped test's report holds its place in the source on the first line of
# the skip, and the reason after it.
file(GLOB_RECURSE reports "${REPORTS}/*.xml")
set(reasons "")
foreach(report IN LISTS reports)
	file(READ "${report}" xml)
	if(NOT xml MATCHES "<skipped message=\"[^\"]*\"><!\\[CDATA\\[[^\n]*\n(.*)\\]\\]></skipped>")
		continue()
	endif()
	string(REPLACE "\n" "\n\t  " reason "${CMAKE_MATCH_1}")
	string(REGEX MATCH "<testcase name=\"([^\"]*)\"" _ "${xml}")
	set(name "${CMAKE_MATCH_1}")
	string(REGEX MATCH " classname=\"([^\"]*)\"" _ "${xml}")
	string(APPEND reasons "\t${CMAKE_MATCH_1}.${name}:\n\t  ${reason}\n")
endforeach()
if(reasons)
	message("Why they were skipped:\n${reasons}")
endif()
