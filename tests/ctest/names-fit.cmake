# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# cmake -DCTEST=<ctest> -DBUILD=<build folder> -DCOPY=<new folder> -P names-fit.cmake
#
# Fails where a test's name is too long for ctest's result lines, which it
# pads to its longest name, to fit 80 columns:
# "NN/NN Test #NN: NAME ...   Passed    0.01 sec".

# ctest writes its log anew in the folder whose tests it lists, where the
# run of the suite is writing its own: it lists a copy of the test files,
# which name the tests' own files by their full paths.
function(copy_test_files folder)
	file(READ "${BUILD}/${folder}/CTestTestfile.cmake" text)
	file(WRITE "${COPY}/${folder}/CTestTestfile.cmake" "${text}")
	string(REGEX MATCHALL "subdirs\\(\"[^\"]*\"\\)" subfolders "${text}")
	foreach(subfolder IN LISTS subfolders)
		string(REGEX REPLACE "subdirs\\(\"([^\"]*)\"\\)" "\\1" subfolder "${subfolder}")
		copy_test_files("${folder}/${subfolder}")
	endforeach()
endfunction()
copy_test_files(.)
execute_process(COMMAND "${CTEST}" --test-dir "${COPY}" --show-only=json-v1
	OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${COPY}")
string(JSON count LENGTH "${listing}" tests)
string(LENGTH "${count}" digits)
math(EXPR longest "80 - 3 * ${digits} - 35")
math(EXPR last "${count} - 1")
set(too_long "")
foreach(i RANGE ${last})
	string(JSON name GET "${listing}" tests ${i} name)
	string(LENGTH "${name}" length)
	if(length GREATER longest)
		string(APPEND too_long "\n  ${name} (${length})")
	endif()
endforeach()
if(too_long)
	message(FATAL_ERROR "With ${count} tests, a name of more than ${longest} "
		"characters makes ctest's result lines wider than 80 columns:${too_long}")
endif()
