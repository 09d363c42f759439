# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# cmake -DSOURCE=<top> [-DGIT=<git>] [-DOUTPUT=<file>] -P source-date.cmake
#
# Prints, or writes to OUTPUT where it differs, the time in seconds that the
# packages are stamped with: the caller's SOURCE_DATE_EPOCH, else the time of
# the last commit (its committer's, which a rebase moves on, not its
# author's), else, in an unpacked source release, the time it recorded.
set(recorded "${SOURCE}/SOURCE_DATE_EPOCH")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
	set(date "$ENV{SOURCE_DATE_EPOCH}")
elseif(EXISTS "${SOURCE}/.git" AND GIT)
	execute_process(COMMAND "${GIT}" log -1 --format=%ct
		WORKING_DIRECTORY "${SOURCE}"
		OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
		ERROR_QUIET)
elseif(EXISTS "${recorded}" AND NOT EXISTS "${SOURCE}/.git")
	file(STRINGS "${recorded}" date LIMIT_COUNT 1)
endif()
if(NOT date MATCHES "^[0-9]+$")
	string(TIMESTAMP date "%s" UTC)
	message(STATUS "No SOURCE_DATE_EPOCH, git or recorded date: packages are stamped now")
endif()

if(DEFINED OUTPUT)
	file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${date}\n")
else()
	execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${date}")
endif()
