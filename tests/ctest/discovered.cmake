# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# cmake -DCTEST=<ctest> -DBUILD=<folder> -DBINARIES=<binary>[|<binary>...]
#       [-DOTHERS=<name>[|<name>...]] [-DEMULATOR=<word>[|<word>...]]
#       [-DSELECT=<ctest argument>[;<argument>...] -DLEFT_OUT=<name>[|<name>...]]
#       -P discovered.cmake
#
# Fails unless ctest runs every test that the GoogleTest binaries hold, each
# once, and nothing else but the OTHERS; and unless exactly the Slow* ones
# are labelled slow, which `ctest -LE slow` leaves out.  A filter that drops
# a test, or a label put on the wrong one, would otherwise go unseen.  The
# binaries are listed through the EMULATOR where one is given.
#
# With SELECT, ctest's arguments that choose the tests to run, as the
# cross check runs them, that choice must be every test the binaries hold
# but the Slow* ones and those LEFT_OUT, named whole: a pattern that
# leaves out more fails.

# A parameterised test's name ends in a comment giving its parameter.
function(without_comment name out)
	string(REGEX REPLACE "  # .*$" "" name "${name}")
	set(${out} "${name}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" BINARIES "${BINARIES}")
string(REPLACE "|" ";" expected "${OTHERS}")
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
string(REPLACE "|" ";" LEFT_OUT "${LEFT_OUT}")
foreach(binary IN LISTS BINARIES)
	execute_process(COMMAND ${EMULATOR} "${binary}" --gtest_list_tests
		RESULT_VARIABLE failed OUTPUT_VARIABLE listing)
	if(failed)
		message(FATAL_ERROR "${binary} --gtest_list_tests failed: ${failed}")
	endif()
	string(REPLACE "\n" ";" lines "${listing}")
	foreach(line IN LISTS lines)
		if(line MATCHES "^([^ ].*\\.)$")
			set(suite "${CMAKE_MATCH_1}")
		elseif(line MATCHES "^  ([^ ].*)$")
			without_comment("${CMAKE_MATCH_1}" test)
			set(test "${suite}${test}")
			list(FIND LEFT_OUT "${test}" left_out)
			if(DEFINED SELECT AND (test MATCHES "\\.Slow" OR left_out GREATER -1))
				continue()
			endif()
			list(APPEND expected "${test}")
		endif()
	endforeach()
endforeach()

execute_process(COMMAND "${CTEST}" --test-dir "${BUILD}" --show-only=json-v1 ${SELECT}
	RESULT_VARIABLE failed OUTPUT_VARIABLE json)
if(failed)
	message(FATAL_ERROR "ctest --show-only failed: ${failed}")
endif()
set(run "")
set(mislabelled "")
string(JSON count LENGTH "${json}" tests)
if(count EQUAL 0)
	message(FATAL_ERROR "ctest ${SELECT} selects no test in ${BUILD}")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
	string(JSON name GET "${json}" tests ${i} name)
	without_comment("${name}" name)
	list(APPEND run "${name}")
	set(labels "")
	string(JSON properties ERROR_VARIABLE none GET "${json}" tests ${i} properties)
	if(NOT none)
		string(JSON properties_count LENGTH "${properties}")
		math(EXPR properties_last "${properties_count} - 1")
		foreach(p RANGE ${properties_last})
			string(JSON property GET "${properties}" ${p} name)
			if(property STREQUAL "LABELS")
				string(JSON labels GET "${properties}" ${p} value)
			endif()
		endforeach()
	endif()
	set(slow_label OFF)
	if(labels MATCHES "\"slow\"")
		set(slow_label ON)
	endif()
	set(slow_name OFF)
	if(name MATCHES "\\.Slow")
		set(slow_name ON)
	endif()
	if(NOT slow_label STREQUAL slow_name)
		list(APPEND mislabelled "${name}")
	endif()
endforeach()

list(SORT expected)
list(SORT run)
if(NOT run STREQUAL expected)
	set(missing ${expected})
	list(REMOVE_ITEM missing ${run})
	set(extra ${run})
	list(REMOVE_ITEM extra ${expected})
	set(twice ${run})
	list(REMOVE_DUPLICATES twice)
	foreach(name IN LISTS twice)
		list(FIND run "${name}" first)
		list(REMOVE_AT run ${first})
	endforeach()
	list(REMOVE_DUPLICATES run)
	list(LENGTH expected expected_count)
	message(FATAL_ERROR "ctest runs ${count} tests where ${expected_count} were expected; "
		"not run: ${missing}; not expected: ${extra}; run more than once: ${run}")
endif()
if(mislabelled)
	message(FATAL_ERROR "Labelled slow without a Slow* name, or the other way round: "
		"${mislabelled}")
endif()
message(STATUS "${count} tests, as the binaries hold them")
