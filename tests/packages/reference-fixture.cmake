# SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
# SPDX-License-Identifier: MIT
# Run by ctest once it has listed the package tests: the rows that compare
# bytes need the reference build that SameBytesReference.Build makes, so
# ctest makes it first, even for a row asked for alone.  A renamed test
# would leave the rows comparing with whatever reference is left: that
# stops ctest here instead.
set(setups 0)
set(rows 0)
foreach(test IN LISTS package_tests_TESTS)
	if(test MATCHES "^SameBytesReference[.]")
		set_tests_properties(${test} PROPERTIES FIXTURES_SETUP reference)
		math(EXPR setups "${setups} + 1")
	elseif(test MATCHES "^Package/SameBytes[.]")
		set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "scratch;reference")
		math(EXPR rows "${rows} + 1")
	endif()
endforeach()
if(NOT setups EQUAL 1 OR rows EQUAL 0)
	message(FATAL_ERROR "the package tests hold ${setups} reference builds and ${rows} rows "
		"that compare with it: reference-fixture.cmake names them")
endif()
