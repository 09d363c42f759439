# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# cmake -DSOURCE=<top> [-DGIT=<git>] [-DOUTPUT=<file>] [-DBUILT=<file>]
#       -P source-date.cmake
#
# Prints, or writes to OUTPUT where it differs, the time in seconds that the
# packages are stamped with: the caller's SOURCE_DATE_EPOCH, else the time of
# the last commit (its committer's, which a rebase moves on, not its
# author's), else, in an unpacked source release, the time it recorded;
# else, saying so, the time the build tree was first built, as BUILT holds
# it, or the current time where it holds none yet.
set(recorded "${SOURCE}/SOURCE_DATE_EPOCH")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
	set(date "$ENV{SOURCE_DATE_EPOCH}")
elseif(EXISTS "${SOURCE}/.git" AND GIT)
	# Git refuses a clone that another user owns, as when root packages a
	# user's clone; only the date is read from it.
	execute_process(COMMAND "${GIT}" -c "safe.directory=${SOURCE}" log -1 --format=%ct
		WORKING_DIRECTORY "${SOURCE}"
		RESULT_VARIABLE failed
		OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
		ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
	if(failed OR NOT date MATCHES "^[0-9]+$")
		message(FATAL_ERROR "Cannot read the date of the last commit in ${SOURCE}: ${why}")
	endif()
elseif(EXISTS "${recorded}" AND NOT EXISTS "${SOURCE}/.git")
	file(STRINGS "${recorded}" date LIMIT_COUNT 1)
	if(NOT date MATCHES "^[0-9]+$")
		message(FATAL_ERROR "${recorded} holds no time in seconds")
	endif()
else()
	# The build's own date is kept, so that the packer, seconds later,
	# packs what was built; said on standard error, so that whoever reads
	# the date from standard output gets the date alone.
	if(DEFINED BUILT AND EXISTS "${BUILT}")
		file(STRINGS "${BUILT}" date LIMIT_COUNT 1)
	endif()
	if(NOT date MATCHES "^[0-9]+$")
		string(TIMESTAMP date "%s" UTC)
	endif()
	message(WARNING "No SOURCE_DATE_EPOCH, no git and no recorded date: the packages "
		"and pages are stamped with the time of this build tree's first build, and "
		"will not be reproducible.")
endif()

if(DEFINED OUTPUT)
	file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${date}\n")
else()
	execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${date}")
endif()
