# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# Run by ctest once it has listed the package tests, with home the folder
# that is to be their home.  ctest adds these to the properties that the
# tests were given, as their temporary folder.
#
# Every package test runs with the home folder that the home fixture makes
# and checks, and without the XDG folders that would take a tool's files
# elsewhere; and after the dates fixture has brought the build's dated
# files to the last commit's date.
#
# man-db loads a seccomp filter of its own into each process of a rendering,
# half the CPU time of the pages' rendering at every width; the pages are
# the project's own and come out the same bytes without it.  rpmbuild
# works through an RPM's files with a thread for each core, which OpenMP
# keeps spinning while they wait unless told to let them sleep: on 13
# cores, over half the CPU time of packing one, and the RPM comes out the
# same bytes either way.
#
# The rows that compare bytes need the reference build that
# SameBytesReference.Build makes, so ctest makes it first, even for a row
# asked for alone.  A renamed test would leave the rows comparing with
# whatever reference is left: that stops ctest here instead.
set(setups 0)
set(rows 0)
foreach(test IN LISTS package_tests_TESTS package_tests_SLOW_TESTS)
	set(fixtures home dates)
	if(test MATCHES "^SameBytesReference[.]")
		set_tests_properties(${test} PROPERTIES FIXTURES_SETUP reference)
		math(EXPR setups "${setups} + 1")
	elseif(test MATCHES "^Package/SameBytes[.]")
		list(APPEND fixtures reference)
		math(EXPR rows "${rows} + 1")
	endif()
	set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "${fixtures}"
		ENVIRONMENT "HOME=${home};MAN_DISABLE_SECCOMP=1;OMP_WAIT_POLICY=PASSIVE"
		ENVIRONMENT_MODIFICATION
		"XDG_CONFIG_HOME=unset:;XDG_CACHE_HOME=unset:;XDG_DATA_HOME=unset:;XDG_STATE_HOME=unset:")
endforeach()
if(NOT setups EQUAL 1 OR rows EQUAL 0)
	message(FATAL_ERROR "the package tests hold ${setups} reference builds and ${rows} rows "
		"that compare with it: fixtures.cmake names them")
endif()
